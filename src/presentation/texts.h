/*
 * Constant data only: most texts are Text pairs that hand back the Polish or the English literal
 * for a flag the caller passes each time, some are plain strings the same in both languages, and
 * the lists are arrays in which an entry's position is its meaning. Box bundles a caption pair
 * with a body pair for a message box. Many texts end in a space, a colon or a line break because
 * the caller appends a value to them, and a few come as a prefix and a suffix to put around one.
 * Nothing here holds state, so the texts can be read in any order.
 */
#pragma once
// Every text the program sets at run time, as a Polish/English pair chosen when it is set.
// "\r" is a line break; the window turns it into one where it shows the text.
#include <array>
#include <string>

namespace krv {

// A pair of pointers to string literals, so a Text can be constexpr; no text is copied until a
// caller builds a std::string from the pointer, as ChangeLines does with
// kOtherBytesPrefix(english) + offsets.
struct Text {
  const char* pl;
  const char* en;
  // False picks the Polish text and true the English one; every Text here is built from two
  // literals, so the pointer returned is never null, though it may point to an empty string, as
  // kUnitResults[0] does.
  const char* operator()(bool english) const { return english ? en : pl; }
};

namespace txt {

// Plain strings: the window's caption, with the suffix appended after it, reads the same in both
// languages.
inline constexpr const char* kCaption = "KRV-config";
inline constexpr const char* kCaptionSuffix = " (1.1)";
// After the caption while lines wait for the central record.
inline constexpr Text kRecordLinesWaiting{"wpisy czekające na rejestr centralny: ", "lines waiting for the central record: "};
inline constexpr Text kRecordUnreachable{"serwer nieosiągalny", "server unreachable"};
inline constexpr const char* kStart = "Start";
inline constexpr const char* kMonitorBox = "Monitoring:";  // the same in both languages
inline constexpr Text kConnect{"Połącz", "Connect"};
inline constexpr Text kDisconnect{"Rozłącz", "Disconnect"};

// Panels and caption labels.
inline constexpr Text kEditorPanel{"Ustawienia edytowane", "Editable Settings"};
inline constexpr Text kDevicePanel{"Ustawienia odczytane z urządzenia", "Device Settings"};
// Field captions end with a colon, and FieldText's name is the caption without it, so each caption
// keeps exactly one trailing colon for that name to read right.
inline constexpr Text kQuantity{"Wielkość fizyczna:", "Output Quantity:"};
inline constexpr Text kLowerRange{"Dół zakresu:", "Lower Range Value:"};
inline constexpr Text kUpperRange{"Góra zakresu:", "Upper Range Value:"};
inline constexpr Text kPressure{"Ciśnienie sumaryczne:", "Pressure:"};
inline constexpr Text kOutputSignal{"Sygnał wyjściowy:", "Output Signal:"};
inline constexpr Text kFailureIndication{"Sygnalizacja błędu:", "Failure Indication:"};
inline constexpr Text kTag{"Identyfikator obiektowy:", "Tag:"};
inline constexpr Text kTimeConstC{"Stała czasowa dla C:", "Filter Constant for C:"};
inline constexpr Text kTimeConstR{"Stała czasowa dla R:", "Filter Constant for R:"};
inline constexpr Text kFilterRangeC{"Zakres filtracji dla C:", "Filter Range for C:"};
inline constexpr Text kFilterRangeR{"Zakres filtracji dla R:", "Filter Range for R:"};
inline constexpr Text kDeviceName{"Nazwa wyrobu:", "Device Name:"};
inline constexpr Text kSerialNumber{"Numer seryjny:", "Serial Number:"};
inline constexpr Text kModeAfterReset{"Tryb pracy po restarcie:", "Mode after Reset:"};
inline constexpr Text kCompensation{"Kompens. temperaturowa:", "Temperature compens.:"};
// A "\r" splits each button label into two lines, at a different word in each language;
// kSendButton does the same.
inline constexpr Text kCopyButton{"Przepisz\rdo edycji", "Copy for\rediting"};
inline constexpr Text kSendButton{"Wyślij do\rurządzenia", "Send to\rdevice"};

// Lists.
inline constexpr std::array<Text, 4> kQuantityNames{{
    {"Temp. punktu rosy [°C]", "Dew Point [°C]"},
    {"Temp. punktu rosy [°F]", "Dew Point [°F]"},
    {"ppm objętościowo", "ppm(V)"},
    {"Wilg. względna [%]", "Relative Humidity [%]"},
}};
// A list's position is its meaning: kQuantityNames above follows kQuantityTable rows 0 to 3, the
// editor's rows (kEditorRows is 4), so index 2 is ppm(V) like kPpmRow, and a row moved there has
// to move here too.
inline constexpr std::array<Text, 4> kModeNames{{
    {"Normalny", "Normal"},
    {"Konfiguracja", "Configuration"},
    {"Kalibracja przetwornika", "Transmitter Calibration"},
    {"Kalibracja czujnika", "Sensor Calibration"},
}};
// Index 0 is on and index 1 is off.
inline constexpr std::array<Text, 2> kCompensationNames{{{"Włączona", "On"}, {"Wyłączona", "Off"}}};
// The output signal and failure lists are plain strings, shown alike in both languages.
inline constexpr std::array<const char*, 2> kOutputSignals{"4 .. 20", "20 .. 4"};
// The failure currents are fixed texts, written with a comma whatever decimal separator the window
// is given.
inline constexpr std::array<const char*, 2> kFailureIndications{"3,5", "23"};
// Six filter constants that double at each step: index k shows 2 to the power k + 1, so index 3
// shows "16".
inline constexpr std::array<const char*, 6> kTimeConstants{"2", "4", "8", "16", "32", "64"};

// Status lines.
inline constexpr Text kSearchingAdapter{"Znajdowanie SB-7740R...", "Searching SB-7740R..."};
// Status lines end in an ellipsis while the step runs; the English ones keep a space before it, as
// in "Linking device ...", except kSearchingAdapter.
inline constexpr Text kLinkingDevice{"Łączenie z urządzeniem ...", "Linking device ..."};
inline constexpr Text kReadingData{"Odczyt danych ...", "Reading data ..."};
inline constexpr Text kVerifyingWrite{"Weryfikacja zapisu ...", "Write verification  ..."};  // two spaces: the window's own
inline constexpr const char* kVerifyingWriteProgress = "Write verification ...";  // krvctl's progress line
inline constexpr Text kWritingData{"Zapis danych ...", "Writing data ..."};
inline constexpr Text kWriteHoldsSessionEnd{"KRV-config zapisuje ustawienia do przetwornika",
                                            "KRV-config is writing settings to a transmitter"};

// Message boxes: caption and text.
struct Box {
  // Caption and body are both Text pairs, so one flag picks both: kRepeatWriting.caption(true) is
  // "Data error!" and kRepeatWriting.text(true) is "Repeat writing?".
  Text caption;
  Text text;
};
// The body is three lines split by "\r": plug the interface in, replug it if it is already plugged
// in, then press OK.
inline constexpr Box kPlugAdapter{
    {"Łączenie z SB-7740R", "Linking with SB-7740R"},
    {"Podłącz interfejs SB-7740R do USB komputera.\rJeżeli jest już podłączony, to go odłącz i podłącz "
     "ponownie.\rPotem wciśnij OK.",
     "Connect SB-7740R interface to PC USB port.\rIf it is already connected, disconnect it and connect "
     "again.\rThen press OK."}};
// The adapter and device failure boxes share one caption; only the body says which side gave no
// response.
inline constexpr Box kAdapterNotFound{
    {"Problem z komunikacją", "Communication problem"},
    {"Nie nawiązano połączenia z SB-7740R !!!\rPonów próbę lub anuluj.",
     "No response from SB-7740R !!!\rRetry or cancel."}};
inline constexpr Box kLinkDevice{
    {"Łączenie z urządzeniem", "Linking with the device"},
    {"Podłącz urządzenie do SB-7740R\ri niezwłocznie naciśnij OK.",
     "Connect device to SB-7740R\rand immediately press OK."}};
// The English captions of the write and read retry boxes are both "Data error!"; the Polish
// captions and the bodies name the operation.
inline constexpr Box kRepeatWriting{{"Błąd zapisu danych!", "Data error!"},
                                    {"Czy powtórzyć zapis?", "Repeat writing?"}};
inline constexpr Box kRepeatReading{{"Błąd odczytu danych!", "Data error!"},
                                    {"Czy powtórzyć odczyt?", "Repeat reading?"}};
inline constexpr Box kNoDeviceResponse{
    {"Problem z komunikacją", "Communication problem"},
    {"Nie nawiązano połączenia z urządzeniem !!!\rPonów próbę lub anuluj.",
     "No response from device !!!\rRetry or cancel."}};
inline constexpr Box kDisconnectDevice{
    {"Odłączanie urządzenia", "Device disconnection"},
    {"Odłącz urządzenie od SB-7740R.\ri naciśnij OK.", "Disconnect device from SB-7740R.\rand press OK."}};
// The boxes' buttons, as a desktop in that language names them.
inline constexpr Text kOkButton{"OK", "OK"};
// Cancel, retry, yes and no differ by language; OK is the same word in both.
inline constexpr Text kCancelButton{"Anuluj", "Cancel"};
inline constexpr Text kRetryButton{"Ponów próbę", "Retry"};
inline constexpr Text kYesButton{"Tak", "Yes"};
inline constexpr Text kNoButton{"Nie", "No"};
// A port that cannot be opened for the transmitter: the window says so instead of going silent.
inline constexpr Text kCannotOpenPortPrefix{"Nie można otworzyć portu ", "Cannot open port "};
// Added to the adapter-not-found box when a USB serial device was refused for lack of permission.
inline constexpr Text kNoPermissionPrefix{"Brak uprawnień do ", "No permission to open "};
// The refused device's name goes between prefix and suffix: the prefix ends in a space and the
// suffix starts with a colon, so the line reads "No permission to open " + name + ": add the
// user...".
inline constexpr Text kNoPermissionSuffix{": dodaj użytkownika do grupy dialout i zaloguj się ponownie.",
                                          ": add the user to the dialout group and log in again."};
// Settings files and the service log (the menu of both panels, its dialogs and boxes).
inline constexpr Text kSaveEditorSettings{"Zapisz ustawienia edytowane...", "Save Editable Settings..."};
inline constexpr Text kLoadEditorSettings{"Wczytaj ustawienia do edycji...", "Load Settings for Editing..."};
inline constexpr Text kSaveDeviceSettings{"Zapisz ustawienia urządzenia...", "Save Device Settings..."};
inline constexpr Text kSettingsFileCaption{"Plik ustawień", "Settings file"};
// Ends in a colon: the values that were forced follow it.
inline constexpr Text kValuesForced{"Wartości spoza zakresu zmieniono tak, jak robi to edytor:",
                                    "Values outside the limits were forced as the editor forces them:"};
inline constexpr Text kServiceLogCaption{"Dziennik serwisowy", "Service log"};
// Both texts end in "\r", so whatever a caller appends starts on a line of its own;
// kServiceLogRefusesWrite also says that nothing reached the transmitter.
inline constexpr Text kServiceLogFailed{"Nie można dopisać zapisu do dziennika serwisowego:\r",
                                        "The write could not be added to the service log:\r"};
inline constexpr Text kServiceLogRefusesWrite{"Dziennik serwisowy nie przyjąłby zapisu, więc nic nie wysłano do przetwornika:\r",
                                              "The service log could not take the write, so nothing was sent to the transmitter:\r"};
// The transmitter's history from the service log.
inline constexpr Text kNoChanges{"bez zmian", "no changes"};
inline constexpr Text kHistory{"Historia tego przetwornika...", "History of this transmitter..."};
// Ends in a space so that the text appended after it is set apart; kHistoryEmpty does the same.
inline constexpr Text kHistoryCaption{"Historia przetwornika ", "History of transmitter "};
inline constexpr Text kHistoryIntro{"Zapisy do przetwornika według dziennika serwisowego, od najnowszego:",
                                    "Writes to the transmitter in the service log, newest first:"};
// A plain array of four column headings in display order, not a std::array, so its length comes
// from std::size or a range-for.
inline constexpr Text kHistoryColumns[] = {{"Kiedy", "When"}, {"Komputer", "Computer"},
                                           {"Użytkownik", "User"}, {"Wynik", "Result"}};
inline constexpr Text kHistoryChanged{"Co zmienił wybrany zapis:", "What the chosen write changed:"};
inline constexpr Text kLoadIntoEditor{"Wczytaj do edytora", "Load into editor"};
inline constexpr Text kCloseButton{"Zamknij", "Close"};
inline constexpr Text kHistoryEmpty{"Dziennik serwisowy nie zawiera zapisów do przetwornika ",
                                    "The service log holds no writes to transmitter "};
inline constexpr Text kHistoryOlder{"Starszych zapisów nie pokazano: ", "Older writes not listed: "};
// Lines of the log that are no write (damaged, or cut off while written), by number.
inline constexpr Text kLogLinesSkipped{"Pominięte uszkodzone wiersze dziennika: ", "Damaged lines of the log skipped: "};
// The damaged lines' numbers follow the final ": "; each language's text is split across string
// literals that the compiler joins into one.
inline constexpr Text kRecordNotSure{
    "Nie przygotowano protokołu: po ostatnim czytelnym zapisie do tego przetwornika dziennik ma uszkodzone wiersze, "
    "które mogą być późniejszym zapisem do niego: ",
    "No record made: after the last write to this transmitter that can be read, the log has damaged lines that may "
    "be a later write to it: "};
inline constexpr Text kNotRecorded{"(nie zapisano)", "(not recorded)"};
inline constexpr Text kBeforeTheChain{"przed łańcuchem", "before the chain"};
// Short outcomes of a logged write; kRecordVerified, kRecordDiffered, kRecordNoReply and
// kRecordAlreadySet state the first four as whole sentences.
inline constexpr Text kOutcomeVerified{"zweryfikowano", "verified"};
inline constexpr Text kOutcomeDiffered{"weryfikacja wykazała różnice", "verification differed"};
inline constexpr Text kOutcomeNoReply{"brak odpowiedzi", "no reply"};
inline constexpr Text kOutcomeAlreadySet{"już ustawiony, nic nie zapisano", "already set, nothing written"};
// kChangedSince below is this same text with a trailing space, and in English with "on " added,
// for the line that goes on with a date.
inline constexpr Text kOutcomeFoundChanged{"zmieniony od ostatniego zapisu", "changed since its last write"};
// A unit read that no longer holds the settings of its last logged write: "... on DATE at STATION:".
inline constexpr Text kChangedSince{"zmieniony od ostatniego zapisu ", "changed since its last write on "};
// Goes between the date and the station; the Polish text adds a word for station that the English
// one leaves out.
inline constexpr Text kChangedSinceAt{" na stanowisku ", " at "};
inline constexpr Text kChangedCaption{"Przetwornik zmieniony", "Transmitter changed"};

// Comparing the transmitter's settings with a settings file, the lines of its differences.
inline constexpr Text kCompareWithFile{"Porównaj z plikiem...", "Compare with file..."};
inline constexpr Text kCompareCaption{"Porównanie z plikiem", "Comparison with a file"};
inline constexpr Text kCompareFile{"Plik: ", "File: "};
inline constexpr Text kTransmitter{"Przetwornik ", "Transmitter "};
// DifferenceLines puts this heading first and indents every line of ChangeLines under it by two
// spaces; the arrow in it is the same arrow those lines put between was and now.
inline constexpr Text kDifferencesHeading{"Różnice, przetwornik -> plik:", "Differences, transmitter -> file:"};
// Stands alone in place of the heading when Same() holds.
inline constexpr Text kNoDifferences{"Brak różnic: przetwornik ma już te ustawienia.",
                                     "No differences: the transmitter holds these settings already."};
// ChangeLines joins prefix, offsets and suffix into one line: otherBytes 3 and 7 give "Bytes 3, 7
// of the block, which no field shows".
inline constexpr Text kOtherBytesPrefix{"Bajty ", "Bytes "};
inline constexpr Text kOtherBytesSuffix{" bloku, których nie pokazuje żadne pole",
                                        " of the block, which no field shows"};
// The quiet line under the copy button after a transfer, the time after it; broken to fit between the panels.
inline constexpr Text kResultVerified{"Zapisano i\rsprawdzono", "Written and\rverified"};
// The quiet results under the copy button; kResultRead is short enough to need no "\r".
inline constexpr Text kResultRead{"Odczytano", "Read"};
inline constexpr Text kResultChanged{"Zmieniony od\rostatniego zapisu", "Changed since\rits last write"};
// Ends in a space for the smallest span, which the caller appends.
inline constexpr Text kRangeSpan{"zakres musi obejmować co najmniej ", "the range must span at least "};
// DifferenceLines adds this after the other lines even when Same() holds, so it can follow
// kNoDifferences; the byte range is written into the text and is not read from offs::Preserved1
// and offs::PreservedEnd.
inline constexpr Text kPreservedNotCompared{
    "(Bajty 40 do 49 różnią się: należą do przetwornika i nigdy nie są różnicą.)",
    "(Bytes 40 to 49 differ: they are the transmitter's own and never count as a difference.)"};

// The record of a write ("Print record...", krvctl report).
inline constexpr Text kPrintRecord{"Drukuj protokół...", "Print record..."};
inline constexpr Text kRecordCaption{"Protokół zapisu", "Write record"};
inline constexpr Text kRecordTitle{"Protokół zapisu ustawień przetwornika", "Transmitter settings record"};
inline constexpr Text kRecordSerialNumber{"Numer seryjny", "Serial number"};
inline constexpr Text kRecordType{"Typ", "Type"};
inline constexpr Text kRecordModel{"Model", "Model"};
inline constexpr Text kRecordResult{"Wynik weryfikacji", "Verification"};
inline constexpr Text kRecordWhen{"Kiedy", "When"};
inline constexpr Text kRecordWhere{"Gdzie (komputer)", "Where (computer)"};
inline constexpr Text kRecordWho{"Kto (użytkownik)", "Who (user)"};
inline constexpr Text kRecordVersion{"Wersja programu", "Program version"};
// Labels the log line's SHA-256 digest; kRecordBeforeChain is shown instead for a line older than
// the chain, and kRecordNotLogged when the log holds no line.
inline constexpr Text kRecordFingerprint{"Odcisk wiersza dziennika (SHA-256)", "Log line fingerprint (SHA-256)"};
inline constexpr Text kRecordBeforeChain{"brak: wiersz zapisany, zanim dziennik był łańcuchem",
                                         "none: the line was written before the log was chained"};
inline constexpr Text kRecordNotLogged{"nie zapisano w dzienniku", "not in the log"};
inline constexpr Text kRecordSettings{"Ustawienia", "Settings"};
inline constexpr Text kRecordField{"Pole", "Field"};
inline constexpr Text kRecordAsFound{"Zastane", "As found"};
inline constexpr Text kRecordAsLeft{"Pozostawione", "As left"};
inline constexpr Text kRecordChangedNote{"Wyróżnione wiersze zmienił ten zapis.",
                                         "The highlighted rows were changed by this write."};
// The heading states 64 bytes as fixed text in both languages; it is not derived from kBlockSize.
inline constexpr Text kRecordBlock{"Blok ustawień (64 bajty, szesnastkowo)", "Settings block (64 bytes, hex)"};
inline constexpr Text kRecordVerified{"Zweryfikowano: ustawienia odczytane po zapisie są takie jak zapisane.",
                                      "Verified: the settings read back equal those written."};
inline constexpr Text kRecordDiffered{"Niezgodność: ustawienia odczytane po zapisie różnią się od zapisanych.",
                                      "Differed: the settings read back differ from those written."};
inline constexpr Text kRecordNoReply{"Brak odpowiedzi na odczyt weryfikujący zapis.",
                                     "No reply to the read that verifies the write."};
inline constexpr Text kRecordAlreadySet{"Sprawdzono: przetwornik miał już te ustawienia, nic nie zapisano.",
                                        "Checked: the transmitter held these settings already; nothing was written."};
// Two labels for handwritten signatures on the printed record.
inline constexpr Text kRecordSignedBy{"Data i podpis wykonującego", "Date and signature of the technician"};
inline constexpr Text kRecordReceivedBy{"Data i podpis odbierającego", "Date and signature of the recipient"};
inline constexpr Text kRecordNoWrite{"Dziennik serwisowy nie zawiera zapisu do tego przetwornika.",
                                     "The service log holds no write to this transmitter."};
// Ends in "\r" so the page's path stands on a line of its own; kRecordSaveElsewhere then starts
// with two, leaving an empty line before the question.
inline constexpr Text kRecordCannotOpen{"Żadna przeglądarka nie otworzyła protokołu. Strona jest zapisana tutaj:\r",
                                        "No browser opened the record. The page is here:\r"};
inline constexpr Text kRecordSaveElsewhere{"\r\rZapisać ją w innym miejscu?", "\r\rSave it elsewhere?"};
inline constexpr Text kRecordSaveTitle{"Zapisz protokół", "Save record"};

// The production station's window: a tile per slot, the order and the list above, the counts below.
inline constexpr Text kStationCommand{"Stacja produkcyjna...", "Production station..."};
// The same on the button, in two lines.
inline constexpr Text kStationButton{"Stacja\rprodukcyjna...", "Production\rstation..."};
inline constexpr Text kStationCaption{"Stacja produkcyjna", "Production station"};
inline constexpr Text kStationChooseOrder{"Ustawienia zamówienia", "The order's settings"};
// The dialog caption tells the user that cancelling the choice means working with no list;
// kStationNoList is what then follows kStationList.
inline constexpr Text kStationChooseList{"Lista przetworników (Anuluj: bez listy)", "List of units (Cancel: no list)"};
inline constexpr Text kStationOrder{"Zamówienie: ", "Order: "};
inline constexpr Text kStationList{"Lista: ", "List: "};
inline constexpr Text kStationNoList{"brak, każdy przetwornik", "none, every unit"};
inline constexpr Text kStationOutsideLimits{"Ustawienia zamówienia są poza zakresem; popraw plik:",
                                            "The order's settings are outside the limits; correct the file:"};
inline constexpr Text kStationNoAdapters{"Brak adapterów SB-7740R: podłącz je do USB komputera.",
                                         "No SB-7740R adapters: plug them into the PC's USB ports."};
// Labels for the counts below the tiles; each ends in ": " for the count.
inline constexpr Text kStationDone{"Gotowe: ", "Done: "};
inline constexpr Text kStationFailed{"Błędy: ", "Failed: "};
inline constexpr Text kStationRefused{"Odrzucone: ", "Refused: "};
inline constexpr Text kStationRate{"Sztuk na godzinę: ", "Units per hour: "};
// A tile's headline: the slot's state, or once a unit is done with, what became of it.
inline constexpr Text kSlotNoAdapter{"Brak adaptera", "No adapter"};
inline constexpr Text kSlotWaiting{"Czeka na przetwornik", "Waiting for a unit"};
inline constexpr Text kSlotReading{"Odczyt", "Reading"};
inline constexpr Text kSlotWriting{"Zapis", "Writing"};
inline constexpr Text kSlotVerifying{"Weryfikacja", "Verifying"};
// Fourteen outcomes of a unit in a tile, by position; entry 0 is empty in both languages, so that
// index shows no result, and a new outcome needs its entry at its own index.
inline constexpr std::array<Text, 14> kUnitResults{{
    {"", ""},
    {"Zapisano i sprawdzono", "Written and verified"},
    {"Już ustawiony", "Already set"},
    {"Zapisany wcześniej", "Done before"},
    {"Odrzucony: spoza listy", "Refused: not on the list"},
    {"Błąd: odczyt różni się od zapisu", "Failed: read-back differs"},
    {"Błąd: brak odpowiedzi", "Failed: no reply"},
    {"Błąd: adapter odłączony", "Failed: adapter pulled out"},
    {"Błąd: brak wpisu w dzienniku", "Failed: not in the service log"},
    {"Nie zapisano: dziennik nie przyjmie wpisu", "Not written: the service log cannot take it"},
    {"Błąd: przetwornik zamieniony", "Failed: another unit put on"},
    {"Nie zapisano: zdjęty przed zapisem", "Not written: taken off first"},
    {"Nie zapisano: stacja zatrzymana", "Not written: the station stopped"},
    {"Odrzucony: ten numer na innym gnieździe", "Refused: the same serial on another slot"},
}};
inline constexpr Text kSlotTakeOff{"Zdejmij przetwornik", "Take the unit off"};
// kSlotLast and kSlotSerial end in a space for the value appended after them.
inline constexpr Text kSlotLast{"Ostatni: ", "Last: "};
inline constexpr Text kSlotSerial{"Nr ", "No. "};

// The class library's error texts (one language, as the library gives them).
inline constexpr const char* kUnableToWrite = "Unable to write to ";
inline constexpr const char* kNotAValidFloat = " is not a valid floating point value";  // after the quoted text

}  // namespace txt
}  // namespace krv
