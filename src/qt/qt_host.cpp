#include "qt/qt_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLabel>
#include <QHeaderView>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

#include "qt/shown_text.h"

namespace krv {
namespace {

struct Button {
  QMessageBox::StandardButton standard;
  Text caption;
};

// The buttons in their order; the first is the default and the positive answer.
std::vector<Button> ButtonsOf(Buttons buttons) {
  const Button ok{QMessageBox::Ok, txt::kOkButton};
  const Button cancel{QMessageBox::Cancel, txt::kCancelButton};
  switch (buttons) {
    case Buttons::OkCancel: return {ok, cancel};
    case Buttons::RetryCancel: return {{QMessageBox::Retry, txt::kRetryButton}, cancel};
    case Buttons::YesNo: return {{QMessageBox::Yes, txt::kYesButton}, {QMessageBox::No, txt::kNoButton}};
    case Buttons::Ok: return {ok};
  }
  return {ok};
}

}  // namespace

bool QtHost::Ask(const std::string& caption, const std::string& text, Buttons buttons) {
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(Shown(caption));
  box.setText(Shown(text));
  box.setTextFormat(Qt::PlainText);
  if (font_) box.setFont(*font_);
  const std::vector<Button> order = ButtonsOf(buttons);
  QAbstractButton* positive = nullptr;
  for (const Button& b : order) {
    QAbstractButton* added = box.addButton(b.standard);
    added->setText(Shown(b.caption, English()));
    if (!positive) positive = added;
  }
  box.setDefaultButton(order.front().standard);
  box.exec();
  // Closing the box counts as the negative answer.
  return box.clickedButton() == positive;
}

void QtHost::ErrorBox(const std::string& text) {
  // The class library's own box: its text comes in one language, its button follows the window.
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), Shown(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  if (font_) box.setFont(*font_);
  box.button(QMessageBox::Ok)->setText(Shown(txt::kOkButton, English()));
  box.exec();
}

std::string QtHost::ChooseFile(const FileChoice& choice) {
  struct Type {
    const char* filter;
    const char* suffix;
  };
  const Type type = choice.type == FileType::Settings    ? Type{"KRV-config (*.krv)", "krv"}
                    : choice.type == FileType::Recording ? Type{"CSV (*.csv)", "csv"}
                                                         : Type{"HTML (*.html)", "html"};
  // Qt's own dialog, in the window's language through Qt's translations of it; the desktop's would
  // speak the desktop's.
  QTranslator polish;
  const bool translated = !English() && polish.load(QStringLiteral("qtbase_pl"),
                                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (translated) QCoreApplication::installTranslator(&polish);
  const QString folder = choice.folder.empty() || !QDir(Shown(choice.folder)).exists() ? QDir::homePath()
                                                                                        : Shown(choice.folder);
  QFileDialog dialog(QApplication::activeWindow(), Shown(choice.title), folder, QString::fromUtf8(type.filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (choice.kind == FileDialog::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromUtf8(type.suffix));
    dialog.selectFile(Shown(choice.suggestedName));
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  if (translated) QCoreApplication::removeTranslator(&polish);
  return accepted ? dialog.selectedFiles().front().toStdString() : std::string();
}

int QtHost::ChooseFromTable(const TableChoice& choice) {
  QDialog box(QApplication::activeWindow());
  box.setWindowTitle(Shown(choice.caption));
  if (font_) box.setFont(*font_);
  auto* layout = new QVBoxLayout(&box);
  auto* label = new QLabel(Shown(choice.text), &box);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  auto* table = new QTableWidget(static_cast<int>(choice.rows.size()), static_cast<int>(choice.columns.size()), &box);
  table->setObjectName(QStringLiteral("historyTable"));
  QStringList headers;
  for (const std::string& column : choice.columns) headers << Shown(column);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  for (std::size_t r = 0; r < choice.rows.size(); ++r) {
    for (std::size_t c = 0; c < choice.rows[r].size() && c < choice.columns.size(); ++c) {
      table->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Shown(choice.rows[r][c])));
    }
  }
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  int width = table->frameWidth() * 2 + 24;
  for (int c = 0; c < table->columnCount(); ++c) width += table->columnWidth(c);
  table->setMinimumWidth(std::min(width, 900));
  layout->addWidget(table, 2);
  // The chosen write's changes, one a line, wrapped: nothing to scroll sideways for.
  auto* details = new QPlainTextEdit(&box);
  details->setObjectName(QStringLiteral("historyChanges"));
  details->setReadOnly(true);
  details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  layout->addWidget(details, 1);
  QObject::connect(table, &QTableWidget::currentCellChanged, details, [&choice, details](int row) {
    const bool known = row >= 0 && row < static_cast<int>(choice.details.size());
    details->setPlainText(known ? Shown(choice.details[static_cast<std::size_t>(row)]) : QString());
  });
  if (!choice.rows.empty()) table->selectRow(0);
  auto* buttons = new QDialogButtonBox(&box);
  QPushButton* take = buttons->addButton(Shown(choice.action), QDialogButtonBox::AcceptRole);
  buttons->addButton(Shown(choice.close), QDialogButtonBox::RejectRole);
  take->setDefault(true);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  QObject::connect(table, &QTableWidget::cellDoubleClicked, &box, [&box, table](int row) {
    table->selectRow(row);
    box.accept();
  });
  box.resize(box.sizeHint().width(), 420);
  if (box.exec() != QDialog::Accepted) return -1;
  return table->currentRow();
}

bool QtHost::OpenDocument(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
#if defined(Q_OS_LINUX)
  // Qt hands the page to xdg-open and calls it done once that has started; xdg-open says only by its exit
  // status that no browser took the page. A browser it runs in the foreground is still going after a few
  // seconds: that is taken as opened, and the process is left to it.
  auto* opener = new QProcess(QCoreApplication::instance());
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  opener->start(QStringLiteral("xdg-open"), {url.toString()});
  if (!opener->waitForStarted(2000)) {
    opener->deleteLater();
    return false;
  }
  if (!opener->waitForFinished(3000)) return true;
  return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
#else
  return QDesktopServices::openUrl(url);
#endif
}

void QtHost::ProcessMessages() {
  // One pass is not enough: showing a control posts a request for an update, and handling that request
  // posts the repaint itself. sync() runs a pass, lets the window system catch up and runs another, so
  // what the handler changed is on the screen before it blocks again (a status line before a write).
  QGuiApplication::sync();
}

void QtHost::Terminate() {
  // Queued, so the handler that asks for it finishes first; quitting also ends any modal loop.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace krv
