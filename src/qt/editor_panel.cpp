// The editor panel (GroupBox1): its field handlers, the copy button and ShowEditSettings. Every handler
// writes straight into the EditBlock; typed numbers go through the limits of the quantity row and are
// written back, so a field shows the double value that was stored before its rounding to single
// precision, while ShowEditSettings shows the single-precision value itself.
#include <QComboBox>
#include <QLineEdit>
#include <optional>
#include <string>
#include <vector>

#include "presentation/cp1250.h"
#include "presentation/editor_rules.h"
#include "presentation/numbers.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"
#include "qt/config_krv.h"
#include "qt/shown_text.h"

namespace {

std::optional<double> Parse(const QLineEdit* field, char decimalSeparator) {
  return krv::ParseNumber(field->text().toStdString(), decimalSeparator);
}

QString Number(double value, char decimalSeparator) {
  return QString::fromStdString(krv::FormatGeneral(value, decimalSeparator));
}

}  // namespace

int TForm1::EditorRow() const {
  const int position = ui_.ComboBox1->currentIndex();
  return position >= 0 ? position : krv::RowOfCode(state_.editBlock.ConfigWord());
}

void TForm1::ShowEditorPressureRow(bool shown) {
  ui_.Label2->setVisible(shown);
  ui_.Label47->setVisible(shown);
  ui_.Edit20->setVisible(shown);
}

void TForm1::ShowEditSettings() {
  const krv::SettingsBlock& block = state_.editBlock;
  const char sep = state_.decimalSeparator;
  const int row = krv::RowOfCode(block.ConfigWord());

  // Rows 4 and 5 have no entry: the list is left without a selection.
  ui_.ComboBox1->setCurrentIndex(row < krv::kEditorRows ? row : -1);

  ui_.Edit1->setText(Number(block.RangeLow(), sep));
  ui_.Edit2->setText(Number(block.RangeHigh(), sep));
  ui_.Edit20->setText(Number(block.Pressure(), sep));

  const QString unit = krv::Shown(krv::kQuantityTable[row].unitLabel);
  ui_.Label6->setText(unit);
  ui_.Label7->setText(unit);
  ShowEditorPressureRow(row == krv::kPpmRow);

  ui_.ComboBox4->setCurrentIndex(block.ConfigBit(krv::bits::OutputInverted) ? 1 : 0);
  ui_.ComboBox5->setCurrentIndex(block.ConfigBit(krv::bits::FailureHigh) ? 1 : 0);

  ui_.Edit5->setText(QString::fromStdString(krv::Cp1250ToUtf8(block.TagBytes().data(), block.TagLength())));

  ui_.ComboBox3->setCurrentIndex(krv::PositionOfTimeConst(block.TimeConstC()));
  ui_.ComboBox7->setCurrentIndex(krv::PositionOfTimeConst(block.TimeConstR()));
  ui_.Edit4->setText(QString::number(block.FilterRangeC()));
  ui_.Edit3->setText(QString::number(block.FilterRangeR()));

  // A mode value that names no mode leaves the list's selection as it was.
  const int mode = krv::PositionOfModeWord(block.ModeWord());
  if (mode >= 0) ui_.ComboBox2->setCurrentIndex(mode);
  ui_.ComboBox8->setCurrentIndex(block.ConfigBit(krv::bits::CompensationOff) ? 1 : 0);
}

void TForm1::BitBtn3Click() {
  krv::CopyDeviceBlock(state_.deviceImage, state_.editBlock);
  ShowEditSettings();
}

void TForm1::ComboBox1Change() {
  const int row = ui_.ComboBox1->currentIndex();
  if (row < 0 || row >= krv::kEditorRows) return;
  const krv::QuantityRow& quantity = krv::kQuantityTable[row];
  const char sep = state_.decimalSeparator;
  krv::SettingsBlock& block = state_.editBlock;

  const QString unit = krv::Shown(quantity.unitLabel);
  ui_.Label6->setText(unit);
  ui_.Label7->setText(unit);

  if (row == krv::kPpmRow) {
    ShowEditorPressureRow(true);
    ui_.Label2->setText(krv::Shown(krv::txt::kPressure, state_.english));
    ui_.Edit20->setText(Number(krv::kPressureDefault, sep));
    block.SetPressure(static_cast<float>(krv::kPressureDefault));
  } else {
    ShowEditorPressureRow(false);  // the pressure stays in the EditBlock
  }

  // Bits 6 to 15 (output options and the rest) are kept.
  const auto kept = static_cast<uint16_t>(block.ConfigWord() & ~krv::bits::QuantityCodeMask);
  block.SetConfigWord(static_cast<uint16_t>(kept | quantity.code));

  ui_.Edit1->setText(Number(quantity.defaultLow, sep));
  block.SetRangeLow(static_cast<float>(quantity.defaultLow));
  ui_.Edit2->setText(Number(quantity.maxHigh, sep));
  block.SetRangeHigh(static_cast<float>(quantity.maxHigh));
}

void TForm1::Edit1Change() {
  const char sep = state_.decimalSeparator;
  const double low = krv::LimitLowerRange(Parse(ui_.Edit1, sep), EditorRow());
  ui_.Edit1->setText(Number(low, sep));
  state_.editBlock.SetRangeLow(static_cast<float>(low));
  Edit2Change();  // the upper value is tested against the new lower value
}

void TForm1::Edit2Change() {
  const char sep = state_.decimalSeparator;
  // The lower value is read back from its field with no fallback: a text that is no number (such as
  // "NAN" taken over from the transmitter) is a conversion error, and nothing changes.
  const QString lowText = ui_.Edit1->text();
  const std::optional<double> low = krv::ParseNumber(lowText.toStdString(), sep);
  if (!low) {
    const QString error = QStringLiteral("'%1'%2").arg(lowText, QString::fromUtf8(krv::txt::kNotAValidFloat));
    deps_.host.ErrorBox(error.toStdString());
    return;
  }
  const double high = krv::LimitUpperRange(Parse(ui_.Edit2, sep), *low, EditorRow());
  ui_.Edit2->setText(Number(high, sep));
  state_.editBlock.SetRangeHigh(static_cast<float>(high));
}

void TForm1::Edit20Change() {
  const char sep = state_.decimalSeparator;
  const double pressure = krv::LimitPressure(Parse(ui_.Edit20, sep));
  ui_.Edit20->setText(Number(pressure, sep));
  state_.editBlock.SetPressure(static_cast<float>(pressure));
}

void TForm1::Edit5Change() {
  // The field holds at most 16 characters; each becomes one code page 1250 byte ('?' when it has none).
  const std::vector<uint8_t> tag = krv::Utf8ToCp1250(ui_.Edit5->text().toStdString());
  state_.editBlock.SetTagBytes(tag.data(), tag.size());
}

void TForm1::ComboBox4Change() {
  state_.editBlock.SetConfigBit(krv::bits::OutputInverted, ui_.ComboBox4->currentIndex() == 1);
}

void TForm1::ComboBox5Change() {
  state_.editBlock.SetConfigBit(krv::bits::FailureHigh, ui_.ComboBox5->currentIndex() == 1);
}

void TForm1::ComboBox3Change() {
  state_.editBlock.SetTimeConstC(krv::TimeConstOfPosition(ui_.ComboBox3->currentIndex()));
}

void TForm1::ComboBox7Change() {
  state_.editBlock.SetTimeConstR(krv::TimeConstOfPosition(ui_.ComboBox7->currentIndex()));
}

void TForm1::Edit4Change() {
  const uint16_t range = krv::LimitFilterRange(Parse(ui_.Edit4, state_.decimalSeparator));
  ui_.Edit4->setText(QString::number(range));
  state_.editBlock.SetFilterRangeC(range);
}

void TForm1::Edit3Change() {
  const uint16_t range = krv::LimitFilterRange(Parse(ui_.Edit3, state_.decimalSeparator));
  ui_.Edit3->setText(QString::number(range));
  state_.editBlock.SetFilterRangeR(range);
}

void TForm1::ComboBox2Change() {
  state_.editBlock.SetModeWord(krv::ModeWordOfPosition(ui_.ComboBox2->currentIndex()));
}

void TForm1::ComboBox8Change() {
  // Only "on" (position 0) clears the bit; no selection, from typing, sets it.
  state_.editBlock.SetConfigBit(krv::bits::CompensationOff, ui_.ComboBox8->currentIndex() != 0);
}
