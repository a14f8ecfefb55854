#pragma once
// What the window asks of the world around it: modal boxes, file dialogs, a turn of the message loop,
// ending the program. Each front end answers through its toolkit; tests script the answers.
#include <string>
#include <vector>

namespace krv {

enum class Buttons { OkCancel, RetryCancel, YesNo, Ok };

enum class FileDialog { Open, Save };
// What a file dialog lists: settings files (".krv"), recordings of the live value (".csv"), pages (".html").
enum class FileType { Settings, Recording, Page };
struct FileChoice {
  FileDialog kind;
  FileType type;
  std::string title;
  std::string suggestedName;  // the file name offered when saving
  std::string folder;         // where the dialog opens; empty for the platform's usual place
};

struct TableChoice {
  std::string caption, text;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // a cell per column
  std::vector<std::string> details;            // a row's, shown while it is selected; "\r" breaks lines
  std::string action, close;
};

class Host {
 public:
  Host() = default;
  // Held by reference; assigning through one would slice, not rebind.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;
  // A modal box with exactly these buttons, no icon, the first button the default. Texts use "\r" for
  // a line break. True for the positive answer (OK, Retry, Yes); anything else, a closed box included,
  // is false.
  virtual bool Ask(const std::string& caption, const std::string& text, Buttons buttons) = 0;
  // The standard error box for a failure the program did not expect to handle (a settings file that
  // cannot be written, a number that cannot be converted).
  virtual void ErrorBox(const std::string& text) = 0;
  // The platform's own file dialog in the window's language; the chosen path as UTF-8, or empty when the
  // user cancels.
  virtual std::string ChooseFile(const FileChoice& choice) = 0;
  // A modal box with `text`, a table (the first row selected), below it the selected row's details, and two
  // buttons, `action` (the default) and `close`. The row chosen with `action` (or by a double click), or -1
  // when the box is closed.
  virtual int ChooseFromTable(const TableChoice& table) = 0;
  // Opens a document (the record of a write, an HTML file) in the system's program for it, the browser;
  // false when the system could not.
  virtual bool OpenDocument(const std::string& path) = 0;
  // A turn of the message loop: what changed is shown, and the user's input waiting meanwhile is handled.
  virtual void ProcessMessages() = 0;
  // What changed is shown at once, and nothing else is handled: a progress bar repaints itself when its
  // position is set, without letting a click in.
  virtual void Repaint() = 0;
  // Ends the program once the current handler returns.
  virtual void Terminate() = 0;
  // A write to the transmitter is under way, from its first byte until its outcome is logged: while
  // `reason` is not empty the end of the user's session waits for it, with `reason` shown, where the
  // platform lets a program ask for that. Empty lets it go.
  virtual void HoldSessionEnd(const std::string& /*reason*/) {}
};

}  // namespace krv
