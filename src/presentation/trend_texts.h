#pragma once
// The texts of the trend window, the recordings and the window's own commands, as Polish/English pairs
// chosen when they are set.
#include <array>

#include "presentation/texts.h"

namespace krv::txt {

// The main window's commands (the live value's context menu, the shortcuts, the system menu).
inline constexpr Text kTrendCommand{"Wykres wartości mierzonej...", "Trend of the measured value..."};
inline constexpr Text kServiceRowsCommand{"Wiersze serwisowe", "Service rows"};

inline constexpr Text kTrendCaption{"Wykres wartości mierzonej", "Trend of the measured value"};
inline constexpr std::array<Text, 4> kTrendSpanNames{{
    {"1 min", "1 min"},
    {"10 min", "10 min"},
    {"1 h", "1 h"},
    {"wszystko", "all"},
}};
inline constexpr Text kTrendSpan{"Przedział:", "Span:"};
inline constexpr Text kAutoScale{"Skala automatyczna", "Automatic scale"};
inline constexpr Text kFixedScaleFrom{"od", "from"};
inline constexpr Text kFixedScaleTo{"do", "to"};
inline constexpr Text kStabilityBand{"Stabilny w paśmie", "Stable within"};
inline constexpr Text kStabilityOver{"przez [min]", "over [min]"};

// The statistics over the shown span.
inline constexpr Text kLast{"ostatnia", "last"};
inline constexpr Text kMinimum{"min", "min"};
inline constexpr Text kMaximum{"maks", "max"};
inline constexpr Text kMean{"średnia", "mean"};
inline constexpr Text kNoSamples{"Brak próbek w tym przedziale", "No samples in this span"};

// The stability cue: "stable for 4 min 05 s".
inline constexpr Text kSettling{"ustala się", "settling"};
inline constexpr Text kStableFor{"stabilny od ", "stable for "};

// Recordings.
inline constexpr Text kRecordToFile{"Zapisuj do pliku...", "Record to file..."};
inline constexpr Text kStopRecording{"Zatrzymaj zapis", "Stop recording"};
inline constexpr Text kOpenRecording{"Otwórz zapis...", "Open recording..."};
inline constexpr Text kShowLive{"Na żywo", "Live"};
inline constexpr Text kRecordingTo{"Zapis do: ", "Recording to: "};
inline constexpr Text kShowingRecording{"Zapis z pliku: ", "Recording from file: "};
inline constexpr Text kRecordingCaption{"Zapis wartości mierzonej", "Recording"};
inline constexpr Text kRecordingStopped{"Zapis zatrzymano: ", "Recording stopped: "};
inline constexpr Text kLinesNotTaken{"Tych wierszy nie odczytano, pozostałe pokazano:",
                                     "These lines were not read, the rest is shown:"};
inline constexpr Text kLine{"wiersz ", "line "};
inline constexpr Text kMoreLines{"i dalsze: ", "and more: "};

}  // namespace krv::txt
