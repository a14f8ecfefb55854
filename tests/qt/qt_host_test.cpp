// The boxes of the running program: exactly the named buttons, no icon, the first button the default,
// "\r" as a line break, and only OK, Retry and Yes as the positive answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "qt/qt_host.h"

namespace krv {
namespace {

// Runs `answer` on the box once it is open.
void WhenTheBoxOpens(std::function<void(QMessageBox&)> answer) {
  // A zero-delay timer fires only once an event loop runs, which is the modal loop entered by Ask
  // or ChooseFromTable, so the answer is queued before the call that opens the box.
  QTimer::singleShot(0, [answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // ASSERT_NE returns only from this lambda, not from the test.
    ASSERT_NE(box, nullptr);
    answer(*box);
  });
}

// One Buttons value and the standard buttons it must map to, the positive one first.
struct BoxCase {
  const char* name;
  Buttons buttons;
  QMessageBox::StandardButton first;
  QMessageBox::StandardButton second;  // NoButton for a box with one button
};

TEST(QtHost, BoxesHaveExactlyTheNamedButtonsAndOnlyTheFirstIsPositive) {
  const BoxCase cases[] = {
      {"OK/Cancel", Buttons::OkCancel, QMessageBox::Ok, QMessageBox::Cancel},
      {"Retry/Cancel", Buttons::RetryCancel, QMessageBox::Retry, QMessageBox::Cancel},
      {"Yes/No", Buttons::YesNo, QMessageBox::Yes, QMessageBox::No},
      {"OK", Buttons::Ok, QMessageBox::Ok, QMessageBox::NoButton},
  };
  QtHost host;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool pressFirst : {true, false}) {
      // A box with one button has no negative button to press, so only the first is tried.
      if (!pressFirst && c.second == QMessageBox::NoButton) continue;
      WhenTheBoxOpens([&](QMessageBox& box) {
        // A one-button box must show that button alone and a two-button box exactly the pair, with
        // nothing extra.
        const auto expected = c.second == QMessageBox::NoButton
                                  ? QMessageBox::StandardButtons(c.first)
                                  : QMessageBox::StandardButtons(c.first | c.second);
        EXPECT_EQ(box.standardButtons(), expected);
        EXPECT_EQ(box.defaultButton(), box.button(c.first));
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Łączenie"));
        // The "\r" in the text given to Ask below must arrive as "\n".
        EXPECT_EQ(box.text(), "first line\nsecond line");
        box.button(pressFirst ? c.first : c.second)->click();
      });
      // Ask returns true only when the first button was pressed: for Retry/Cancel, Retry gives
      // true and Cancel gives false.
      EXPECT_EQ(host.Ask("Łączenie", "first line\rsecond line", c.buttons), pressFirst);
    }
  }
}

TEST(QtHost, ButtonsSpeakTheWindowsLanguageInItsFont) {
  struct Case {
    Buttons buttons;
    QMessageBox::StandardButton first, second;
    const char *firstPl, *secondPl, *firstEn, *secondEn;
  };
  const Case cases[] = {
      {Buttons::OkCancel, QMessageBox::Ok, QMessageBox::Cancel, "OK", "Anuluj", "OK", "Cancel"},
      {Buttons::RetryCancel, QMessageBox::Retry, QMessageBox::Cancel, "Ponów próbę", "Anuluj", "Retry", "Cancel"},
      {Buttons::YesNo, QMessageBox::Yes, QMessageBox::No, "Tak", "Nie", "Yes", "No"},
  };
  // A font that differs from the application's, so the check below can tell that the buttons took
  // the font given to SetFont.
  QFont windowFont(QStringLiteral("Liberation Sans"));
  windowFont.setPixelSize(13);
  bool english = false;
  QtHost host;
  // SetLanguage takes a callback rather than a value, so flipping english between cases changes
  // the buttons' language without calling SetLanguage again.
  host.SetLanguage([&english] { return english; });
  host.SetFont(windowFont);
  for (const Case& c : cases) {
    for (bool en : {false, true}) {
      SCOPED_TRACE(std::string(c.firstEn) + (en ? " in English" : " in Polish"));
      english = en;  // the language of the moment the box opens
      WhenTheBoxOpens([&](QMessageBox& box) {
        EXPECT_EQ(box.button(c.first)->text(), QString::fromUtf8(en ? c.firstEn : c.firstPl));
        EXPECT_EQ(box.button(c.second)->text(), QString::fromUtf8(en ? c.secondEn : c.secondPl));
        // The positive button must carry exactly the font passed to SetFont.
        EXPECT_EQ(box.button(c.first)->font(), windowFont);
        box.button(c.first)->click();
      });
      EXPECT_TRUE(host.Ask("caption", "text", c.buttons));
    }
  }
}

TEST(QtHost, ClosingTheBoxIsTheNegativeAnswer) {
  QtHost host;
  // reject closes the box without any button being pressed, as closing the window does; Ask must
  // report that as the negative answer.
  WhenTheBoxOpens([](QMessageBox& box) { box.reject(); });
  EXPECT_FALSE(host.Ask("caption", "text", Buttons::RetryCancel));
}

TEST(QtHost, ATableGivesTheChosenRowOrNoneAndShowsTheSelectedRowsDetails) {
  QtHost host;
  // Title, intro, column headers, three rows, one detail text per row with "\r" line breaks, then
  // the captions of the choosing and the closing buttons.
  TableChoice choice{"Historia przetwornika 61001", "intro", {"Kiedy", "Komputer", "Użytkownik", "Wynik"},
                     {{"2026-12-15 09:25:07+01:00", "bench", "jan", "zweryfikowano"}, {"older", "b", "u", "r"},
                      {"oldest", "b", "u", "r"}},
                     {"Co zmienił wybrany zapis:\rGóra zakresu: 20 [°Cdp] -> 10 [°Cdp]", "second", "third"},
                     "Wczytaj do edytora", "Zamknij"};
  struct Case {
    const char* name;
    std::function<void(QDialog&, QTableWidget&)> act;
    int chosen;
  };
  // Clicks every push button of the dialog whose caption matches the given text.
  const auto press = [](QDialog& box, const char* text) {
    for (QPushButton* b : box.findChildren<QPushButton*>()) {
      if (b->text() == QString::fromUtf8(text)) b->click();
    }
  };
  // chosen is the row index ChooseFromTable must return, or -1 when the dialog is closed without a
  // choice.
  const Case cases[] = {
      {"the first row, as it opens", [&](QDialog& box, QTableWidget&) { press(box, "Wczytaj do edytora"); }, 0},
      {"another row", [&](QDialog& box, QTableWidget& table) { table.selectRow(2); press(box, "Wczytaj do edytora"); }, 2},
      {"a double click", [](QDialog&, QTableWidget& table) { emit table.cellDoubleClicked(1, 2); }, 1},
      {"closed", [&](QDialog& box, QTableWidget&) { press(box, "Zamknij"); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog's layout and details are checked on every case before that case's action runs.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Historia przetwornika 61001"));
      auto* table = box->findChild<QTableWidget*>();
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->rowCount(), 3);
      ASSERT_EQ(table->columnCount(), 4);
      EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QString::fromUtf8("Użytkownik"));
      EXPECT_EQ(table->item(0, 3)->text(), QString::fromUtf8("zweryfikowano"));
      // The dialog opens with the first row current, so pressing the choosing button straight away
      // returns 0.
      EXPECT_EQ(table->currentRow(), 0);
      // Every column in sight: nothing to scroll sideways for.
      EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
      auto* details = box->findChild<QPlainTextEdit*>();
      ASSERT_NE(details, nullptr);
      // The details show the current row's text with "\r" turned into a line break.
      EXPECT_EQ(details->toPlainText(), QString::fromUtf8("Co zmienił wybrany zapis:\nGóra zakresu: 20 [°Cdp] -> 10 [°Cdp]"));
      // Selecting row 1 must replace the details; row 0 is then selected again, so every action
      // starts from the first row.
      table->selectRow(1);
      EXPECT_EQ(details->toPlainText(), "second");
      table->selectRow(0);
      c.act(*box, *table);
    });
    // The dialog stays modal until the action closes it, after which the chosen row is returned.
    EXPECT_EQ(host.ChooseFromTable(choice), c.chosen);
  }
}

}  // namespace
}  // namespace krv
