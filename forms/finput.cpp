/*
 * Edits one entry of the loaded parameter set in place and carries each change into the entry's
 * codes, the card's list row and the packed image. FormLoad shows the text box or the combo box
 * over the cell, filled from the entry under FormLoading so the fill commits nothing. CB_Click and
 * TB_Change commit through CommitListChoice and CommitText. Each commit saves the old code in
 * PreviousValueCode, writes the bytes and calls ParametrDependences, which compares the new code
 * with the saved one and applies the follow-up rules for the parameter's id. KeyEnter commits once
 * more and unloads the window.
 */
#include "forms/finput.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <exception>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_parameters.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "forms/parameter_values.h"
#include "platform/db/recordset.h"
#include "platform/text/cp1251.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace vx::forms {

using vx::db::Recordset;
using vx::db::Value;

namespace {

// Width in bytes of every text written into the image, and the length limit on digits-and-dots
// texts.
constexpr int kTextBytes = 15;
// The combo box's height, as the editor was designed.
constexpr double kComboHeightTwips = 315;

// Parameters is indexed from 1, so index 0, an index past ParameterCount or an index past the
// vector gives nullptr.
ParameterInfo* EditedEntry() {
  ParameterSet& set = LoadedParameters();
  const int i = InputContext().InputParametrIndex;
  if (i < 1 || i > set.ParameterCount || i >= static_cast<int>(set.Parameters.size())) return nullptr;
  return &set.Parameters[static_cast<std::size_t>(i)];
}

// The list row of the edited entry, when the card's list is bound.
ui::ListItem* EditedRow() {
  ui::ListView* list = Bound().ParametrList;
  if (!list) return nullptr;
  // List rows count from 0 while entries count from 1, so entry 3 is row 2.
  return list->Item(InputContext().InputParametrIndex - 1);
}

// Copies bytes into the image within the image and the field; a copy that
// does not fit is passed over.
void CopyIntoImage(int offset, const vx::model::Image& bytes) {
  vx::model::Image& image = LoadedParameters().ParameterData;
  // Example: a 40-byte image takes 15 bytes at offset 25 but not at offset 26, and a negative
  // offset is passed over too.
  if (offset < 0 || static_cast<std::size_t>(offset) + bytes.size() > image.size()) return;
  std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

// Packs a code into its kind's width, low byte first: an Int16 code 258 gives 02 01, an Int32 code
// -1 gives FF FF FF FF. Any other kind gives an empty image, which CopyIntoImage writes as
// nothing.
vx::model::Image CodeBytes(int type, const Value& code) {
  vx::model::Image b;
  switch (type) {
    case kind::Byte:
    case kind::Switch: b.push_back(vx::model::ToByteValue(code)); break;
    case kind::Int16: {
      // The value is read as signed and cast to unsigned, so a negative code keeps its
      // two's-complement bytes.
      const auto u = static_cast<std::uint16_t>(vx::model::ToInt16Value(code));
      b = {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
      break;
    }
    case kind::Int32:
    case kind::ListInt32: {
      const auto u = static_cast<std::uint32_t>(vx::model::ToInt32Value(code));
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>((u >> (8 * k)) & 0xFF));
      break;
    }
    default: break;
  }
  return b;
}

// Converts to Windows-1251, one byte per character, and lays the result into exactly 15 bytes:
// "AB" gives 41 42 and thirteen zeros, and a 20-character text keeps its first 15.
vx::model::Image TextBytes(const std::string& utf8) {
  const std::string cp = vx::text::Utf8ToCp1251(utf8);
  vx::model::Image b(kTextBytes, 0);
  for (std::size_t k = 0; k < cp.size() && k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(cp[k]);
  return b;
}

bool IsNumeric(const Value& v) {
  if (v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Double) return true;
  if (v.kind() != Value::Kind::Text) return false;
  try {
    (void)v.ToDouble();
    return !v.ToText().empty();
  } catch (...) {
    return false;  // a text that does not read as a number is simply not one
  }
}

// Nothing happens when there is no current card or the card has no child label named LV.
void SetOutputValueLabel(const std::string& text) {
  if (QWidget* card = CurrentForm())
    if (auto* lv = card->findChild<QLabel*>(QStringLiteral("LV")))
      lv->setText(QString::fromStdString(DisplayText(text)));
}

// For each listed parameter id and its length column in the city's ГОРОД row, a non-empty trimmed
// Codes(1) text whose length differs is reported; one that is too long keeps its rightmost
// characters.
void ModemCityCheck(std::int32_t city) {
  core::SharedState& s = core::Shared();
  Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ГОРОД WHERE КОД_ГОРОДА=?", {Value(city)});
  if (!rs.Eof()) {
    struct Check {
      std::int32_t id;
      const char* column;
      const char* name;
    };
    for (const Check& c : {Check{601, "ДЛИНА_ГТС", "ГТС"},
                           {600, "ДЛИНА_GSM", "GSM"},
                           {613, "ДЛИНА_GSM", "GSM"},
                           {614, "ДЛИНА_GSM", "GSM"}}) {
      // A missing or Null column skips its check, so a city without a GSM length leaves ids 600,
      // 613 and 614 alone.
      if (rs.FieldIndex(c.column) < 0 || rs[c.column].IsNull()) continue;
      const int length = rs[c.column].ToLong();
      ParameterSet& set = LoadedParameters();
      for (int i = 1; i <= set.ParameterCount; ++i) {
        ParameterInfo& p = set.Parameters[static_cast<std::size_t>(i)];
        if (p.ParametrID != c.id || p.Codes.size() < 2) continue;
        QString t = QString::fromStdString(p.Codes[1].ToText()).trimmed();
        // Example: with length 7, "84951234567" is reported and becomes "1234567"; "12345" is
        // reported and kept as it is.
        if (t.isEmpty() || t.size() == length) continue;
        ui::MsgBox(QStringLiteral("Длина номера телефона ") + QString::fromUtf8(c.name) +
                       QStringLiteral(" при выбранном местонахождении модема ") + QStringLiteral("должна составлять ") +
                       QString::number(length) + QStringLiteral(" символов!"),
                   ui::vbInformation | ui::vbOKOnly, QString());
        if (t.size() > length) t = t.right(length);
        p.Codes[1] = Value(t.toStdString());
        if (p.Texts.size() > 1) p.Texts[1] = t.toStdString();
      }
    }
  }
  // The list is refilled whether or not the city was found or anything changed.
  FillParametrList();
}

}  // namespace

// Null matches Null, the empty text and any value that reads as 0, so Null and the text "0" are
// the same code. Otherwise two numeric values compare as numbers (5 and 5.0 match) and anything
// else compares as text.
bool SameCode(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) {
    const Value& o = a.IsNull() ? b : a;
    if (o.IsNull()) return true;
    if (o.kind() == Value::Kind::Text) return o.ToText().empty() || (IsNumeric(o) && o.ToDouble() == 0);
    return IsNumeric(o) && o.ToDouble() == 0;
  }
  if (IsNumeric(a) && IsNumeric(b)) return a.ToDouble() == b.ToDouble();
  return a.ToText() == b.ToText();
}

// Keeps digits and dots in order and drops everything else, stopping at 15 kept characters:
// "12a.3" gives "12.3". Bytes of multi-byte UTF-8 characters fall outside both ranges and are
// dropped.
std::string AcceptedDigitText(const std::string& typed) {
  std::string out;
  for (char c : typed)
    if (((c >= '0' && c <= '9') || c == '.') && out.size() < kTextBytes) out.push_back(c);
  return out;
}

bool IsAcceptedDigitText(const std::string& text) {
  // Accepted only when filtering changes nothing, so any other character, or a 16th one, rejects
  // the text.
  return text.size() <= kTextBytes && AcceptedDigitText(text) == text;
}

bool CommitListChoice(int position) {
  ParameterInfo* p = EditedEntry();
  if (!p) return false;
  if (p->TypeValue != kind::Byte && p->TypeValue != kind::Int16 && p->TypeValue != kind::Int32 &&
      p->TypeValue != kind::Switch && p->TypeValue != kind::ListInt32 && p->TypeValue != kind::Text8)
    return false;
  if (position < 1 || position > p->ValueCount || position >= static_cast<int>(p->Codes.size())) return false;
  // The old code is saved first because ParametrDependences compares the new code with it; a
  // CurrentIndex outside Codes saves Null.
  InputContext().PreviousValueCode =
      p->CurrentIndex > 0 && p->CurrentIndex < static_cast<int>(p->Codes.size()) ? p->Codes[p->CurrentIndex] : Value();
  vx::model::Image bytes;
  // The bytes are built before anything is written, so a conversion that throws leaves the entry,
  // the row and the image as they were.
  try {
    // A text offered as a list (kind 8) is stored as the chosen code's text.
    bytes = p->TypeValue == kind::Text8 ? TextBytes(p->Codes[static_cast<std::size_t>(position)].ToText())
                                        : CodeBytes(p->TypeValue, p->Codes[static_cast<std::size_t>(position)]);
  } catch (const std::exception&) {
    return false;  // a code its width cannot hold changes nothing
  }
  p->CurrentIndex = static_cast<std::int16_t>(position);
  if (ui::ListItem* row = EditedRow()) {
    // Sub-item 1 shows the chosen text and sub-item 2 the position counted from 1.
    row->SetSubItem(1, QString::fromStdString(DisplayText(p->Texts[static_cast<std::size_t>(position)])));
    row->SetSubItem(2, QString::number(position));
  }
  CopyIntoImage(p->Offset, bytes);
  ParametrDependences();
  return true;
}

bool CommitText(const std::string& typed) {
  ParameterInfo* p = EditedEntry();
  if (!p || (p->TypeValue != kind::Text && p->TypeValue != kind::DigitText && p->TypeValue != kind::Text8))
    return false;
  // At most 15 bytes fit: the text is cut there.
  const std::string cp = vx::text::Utf8ToCp1251(typed);
  // The cut is made on the Windows-1251 bytes and turned back to UTF-8, so a 20-character text
  // keeps its first 15 characters; a text that fits is kept exactly as typed.
  const std::string text = cp.size() > kTextBytes ? vx::text::Cp1251ToUtf8(cp.substr(0, kTextBytes)) : typed;
  InputContext().PreviousValueCode =
      p->CurrentIndex > 0 && p->CurrentIndex < static_cast<int>(p->Codes.size()) ? p->Codes[p->CurrentIndex] : Value();
  // A typed text always sits at position 1: Codes and Texts grow to at least two slots and
  // ValueCount to at least 1, so that position exists.
  p->CurrentIndex = 1;
  p->Codes.resize(std::max<std::size_t>(p->Codes.size(), 2));
  p->Texts.resize(std::max<std::size_t>(p->Texts.size(), 2));
  p->ValueCount = std::max<std::int16_t>(p->ValueCount, 1);
  p->Codes[1] = Value(text);
  p->Texts[1] = text;
  // Sub-item 2 becomes 1, the position the text now holds.
  if (ui::ListItem* row = EditedRow()) {
    row->SetSubItem(1, QString::fromStdString(text));
    row->SetSubItem(2, QStringLiteral("1"));
  }
  CopyIntoImage(p->Offset, TextBytes(text));
  ParametrDependences();
  return true;
}

// Only parameter 610 with item data 0 or 1 is checked; everything else returns true with moveTo at
// -1.
bool BeforeInputControl(std::int32_t itemData, int comboIndex, int comboCount, int& moveTo) {
  moveTo = -1;
  const ParametrInputContext& c = InputContext();
  if (c.InputParametrId != 610) return true;
  if (itemData != 0 && itemData != 1) return true;
  core::SharedState& s = core::Shared();
  // Item data 1 is the main priority and 0 the reserve.
  const bool main = itemData == 1;
  // Looks for another modem of type 3 or 4 with the same priority on the same КОД_ПРИБОРА, leaving
  // out the current КОД_МОДЕМА; both codes come from the current selection.
  Recordset rs = s.LocalBase.OpenRecordset(
      "SELECT * FROM МОДЕМ WHERE ПРИОРИТЕТ=? AND КОД_ТИПА_МОДЕМА IN(3,4) AND КОД_ПРИБОРА=? AND КОД_МОДЕМА<>?",
      {Value(main ? 1 : 0), Value(s.CurrentSelection(model::sel::Code, 2)),
       Value(s.CurrentSelection(model::sel::Code, 6))});
  if (rs.Eof()) return true;
  const QString question =
      main ? QStringLiteral(
                 "Прибор уже имеет основной модем! Наличие двух основных модемов чревато конфликтом "
                 "оборудования!")
           : QStringLiteral(
                 "Прибор уже имеет резервный модем! Наличие двух резервных модемов чревато конфликтом "
                 "оборудования!");
  // Answering Yes takes the choice despite the duplicate.
  if (ui::MsgBox(question + QStringLiteral("\nПродолжить выполнение?"), ui::vbYesNo | ui::vbCritical, QString()) ==
      ui::vbYes)
    return true;
  // The selection moves one item up (main) or down (reserve), and only
  // inside the list: at its end there is no neighbour and nothing moves.
  const int to = main ? comboIndex - 1 : comboIndex + 1;
  // Example: a refused main choice at index 0 gives -1, and so does a refused reserve choice at
  // index 2 of 3 items.
  moveTo = to >= 0 && to < comboCount ? to : -1;
  return false;
}

void ParametrDependences() {
  core::SharedState& s = core::Shared();
  ParametrInputContext& c = InputContext();
  ParameterInfo* p = EditedEntry();
  if (!p) return;
  try {
    // An index outside Codes gives Null, which SameCode matches only with Null, the empty text or
    // 0.
    const Value now = p->CurrentIndex > 0 && p->CurrentIndex < static_cast<int>(p->Codes.size())
                          ? p->Codes[static_cast<std::size_t>(p->CurrentIndex)]
                          : Value();
    const Value previous = c.PreviousValueCode;
    const bool changed = !SameCode(now, previous);
    // Required fields are checked on a first commit with no saved code, or when the code really
    // changed.
    if (previous.IsNull() || changed) CheckRequiredFields();
    const std::int32_t id = c.InputParametrId;
    const std::string nowText = p->CurrentIndex > 0 && p->CurrentIndex < static_cast<int>(p->Texts.size())
                                    ? p->Texts[static_cast<std::size_t>(p->CurrentIndex)]
                                    : std::string();
    // Reloads class cls's parameters with the changed id as the second argument, then refills the
    // list.
    auto reload = [&](int cls, int from) {
      LoadClassParametrs(cls, from);
      FillParametrList();
    };
    // Every parameter of a panel (1 to 99: the later ones, such as the
    // notification delay 48, are in its image as well), of a zone and of a
    // key goes into what the panel receives.
    if ((id >= 1 && id <= 99 && id != 45) || (id >= 401 && id <= 412) || (id >= 700 && id <= 703)) {
      if (changed) s.PanelChanged = true;
    } else if (id == 45 || id == 400 || id == 704) {
      if (changed) {
        s.PanelChanged = true;
        reload(id == 45 ? 2 : id == 400 ? 4 : 7, id);
      }
    } else if ((id >= 500 && id <= 516) || (id >= 522 && id <= 525)) {
      if (changed) {
        s.PanelChanged = true;
        if (id == 522) reload(5, 522);
      }
      SetOutputValueLabel(nowText);
    }
    // A modem city code (id 620) runs the length check; Null counts as city 0.
    if (id == 620) ModemCityCheck(now.IsNull() ? 0 : now.ToLong());
    // Each 618 entry whose Codes(1) text equals the previous 604 code takes the new code and text,
    // and the 618 bytes are rewritten; the list is refilled only when one followed.
    if (id == 604) {
      ParameterSet& set = LoadedParameters();
      bool followed = false;
      for (int i = 1; i <= set.ParameterCount; ++i) {
        ParameterInfo& e = set.Parameters[static_cast<std::size_t>(i)];
        if (e.ParametrID != 618 || e.Codes.size() < 2 || e.Codes[1].ToText() != previous.ToText()) continue;
        e.Codes[1] = now;
        if (e.Texts.size() > 1) e.Texts[1] = nowText;
        CopyIntoImage(GetParametrOffset(618), TextBytes(now.ToText()));
        followed = true;
      }
      if (followed) FillParametrList();
    }
    // Id 603 reloads class 6 on every commit, changed or not.
    if (id == 603) reload(6, 603);

    // Parameters whose dependence names the changed one.
    char digits[8];
    // The id is padded to three digits: id 45 gives the mark Parametr045.
    std::snprintf(digits, sizeof digits, "%03d", id);
    const std::string mark = std::string("Parametr") + digits;
    // With no Parametr row whose Dependence mentions the mark, the pass ends here.
    Recordset any =
        s.LocalBase.OpenRecordset("SELECT * FROM Parametr " + std::string(" WHERE Dependence Like '*") + mark + "*'");
    if (any.Eof()) return;
    ParameterSet& set = LoadedParameters();
    bool removed = false;
    try {
      // i advances only when an entry is kept, because erasing shifts the next entry into slot i.
      for (int i = 1; i <= set.ParameterCount;) {
        ParameterInfo& e = set.Parameters[static_cast<std::size_t>(i)];
        if (e.Dependence.find(mark) == std::string::npos) {
          ++i;
          continue;
        }
        // The Dependence is expanded with the set's values and run; a first column of 0 removes
        // the entry, while Null or any other value keeps it.
        Recordset q =
            s.LocalBase.OpenRecordset(core::ExpandPlaceholders(ExpandParametrPlaceholders(set, e.Dependence)));
        // A query with no rows stops the pass, so the entries after it are not checked.
        if (q.Eof()) break;
        if (!q[0].IsNull() && q[0].ToDouble() == 0) {
          set.Parameters.erase(set.Parameters.begin() + i);
          --set.ParameterCount;
          removed = true;
          // An edited entry after the removed one moves down by one, so InputParametrIndex keeps
          // naming the same entry.
          if (c.InputParametrIndex > i) --c.InputParametrIndex;
        } else {
          ++i;
        }
      }
    } catch (const std::exception&) {
      // The pass ends silently; the entries removed so far stay removed and the list is refilled.
    }
    if (removed) FillParametrList();
  } catch (const std::exception&) {
    // The pass ends silently and keeps what it did.
  }
}

// Both controls start hidden and FormLoad shows the one the kind needs; the filter sits on both
// controls and on the window so Enter reaches KeyEnter wherever focus is.
FInput::FInput() {
  setObjectName(QString::fromUtf8(kFormName));
  CB = new QComboBox(this);
  CB->setObjectName(QStringLiteral("CB"));
  CB->setEditable(false);
  CB->resize(CB->width(), ui::TwipsToPixels(kComboHeightTwips));
  CB->hide();
  TB = new QLineEdit(this);
  TB->setObjectName(QStringLiteral("TB"));
  TB->hide();
  // activated fires only on a user's choice, while textChanged fires on setText as well, which is
  // why TB_Change checks FormLoading.
  connect(CB, &QComboBox::activated, this, [this] { CB_Click(); });
  connect(TB, &QLineEdit::textChanged, this, [this] { TB_Change(); });
  CB->installEventFilter(this);
  TB->installEventFilter(this);
  installEventFilter(this);
  ui::MakeMdiChild(this, Qt::FramelessWindowHint);
}

void FInput::FormLoad() {
  core::SharedState& s = core::Shared();
  const ParametrInputContext& c = InputContext();
  // FormLoading stays set while the controls are filled, so the setText and index changes below
  // commit nothing.
  s.FormLoading = true;
  // The window is 30 twips lower than the combo box and 50 narrower than
  // the cell; the control reaches past its edges so that only its face shows.
  const double widthTwips = std::max(c.InputWidth - 50, 300.0);
  const int height = ui::TwipsToPixels(kComboHeightTwips - 30);
  const int width = ui::TwipsToPixels(widthTwips);
  const int controlWidth = ui::TwipsToPixels(widthTwips + 60);
  // Only Text and DigitText use the text box, shifted 20 twips left; Text8 and the list kinds use
  // the combo box.
  const bool text = c.InputTypeValue == kind::Text || c.InputTypeValue == kind::DigitText;
  const double left = text ? c.InputLeft - 20 : c.InputLeft;
  resize(width, height);
  ui::WindowFrame(this)->setGeometry(QRect(ui::TwipsToPoint(left, c.InputTop), QSize(width, height)));
  const ParameterInfo* p = EditedEntry();
  if (text) {
    TB->setGeometry(0, 0, controlWidth, height);
    TB->show();
    // The box shows Texts(1), where CommitText keeps the typed value.
    TB->setText(p && p->Texts.size() > 1 ? QString::fromStdString(DisplayText(p->Texts[1])) : QString());
    TB->selectAll();
    TB->setFocus();
  } else {
    // Placed 40 twips up and left so the combo's frame lies outside the window.
    CB->setGeometry(ui::TwipsToPixels(-40), ui::TwipsToPixels(-40), controlWidth, ui::TwipsToPixels(kComboHeightTwips));
    CB->show();
    if (p) {
      // Item i-1 holds position i; a code that does not read as a number gets data 0.
      for (int i = 1; i <= p->ValueCount && i < static_cast<int>(p->Codes.size()); ++i) {
        qlonglong data = 0;
        try {
          data = p->Codes[static_cast<std::size_t>(i)].ToLong();
        } catch (...) {
          // a code that is not a number still shows its text; the item carries 0
        }
        CB->addItem(QString::fromStdString(DisplayText(p->Texts[static_cast<std::size_t>(i)])), data);
      }
      // A CurrentIndex of 0 becomes -1, an empty selection.
      CB->setCurrentIndex(p->CurrentIndex - 1);
    }
    CB->setFocus();
  }
  // A loaded FSubstrate window is disabled while the editor is open.
  if (QWidget* substrate = ui::FindForm(QStringLiteral("FSubstrate"))) ui::SetWindowEnabled(substrate, false);
  s.FormLoading = false;
}

void FInput::FormUnload() { core::Shared().FormLoading = false; }

void FInput::CB_Click() {
  if (core::Shared().FormLoading) return;
  // Each pass asks BeforeInputControl about the item: a taken choice is committed at position
  // index+1, a refusal with no neighbour stops, and otherwise the neighbour is selected and asked
  // in turn; the guard caps the walk at count+1 passes.
  int index = CB->currentIndex();
  // A refused choice moves to its neighbour, which is a choice of its own;
  // the walk ends at the list's end or at a choice that is taken.
  for (int guard = 0; index >= 0 && guard <= CB->count(); ++guard) {
    int moveTo = -1;
    if (BeforeInputControl(static_cast<std::int32_t>(CB->itemData(index).toLongLong()), index, CB->count(), moveTo)) {
      CommitListChoice(index + 1);
      return;
    }
    if (moveTo < 0) return;
    // FormLoading is raised around the move and then set back to its earlier value.
    const bool loading = core::Shared().FormLoading;
    core::Shared().FormLoading = true;
    CB->setCurrentIndex(moveTo);
    core::Shared().FormLoading = loading;
    index = moveTo;
  }
}

void FInput::TB_Change() {
  core::SharedState& s = core::Shared();
  if (s.FormLoading) return;
  if (InputContext().InputTypeValue == kind::DigitText) {
    const std::string accepted = AcceptedDigitText(TB->text().toStdString());
    // The box is rewritten under FormLoading so the nested textChanged returns at once, and the
    // cursor goes to the end.
    if (accepted != TB->text().toStdString()) {
      s.FormLoading = true;
      TB->setText(QString::fromStdString(accepted));
      TB->setCursorPosition(static_cast<int>(TB->text().size()));
      s.FormLoading = false;
    }
  }
  // Every change, filtered or not, is committed at once.
  CommitText(TB->text().toStdString());
}

void FInput::KeyEnter() {
  const int type = InputContext().InputTypeValue;
  // A Text8 entry is edited in the combo box and already committed by CB_Click, so Enter only
  // closes.
  if (type == kind::Text || type == kind::DigitText || type == kind::Text8) {
    // A rejected digits-and-dots text shows an error and closes without a commit here.
    if (type == kind::DigitText && !IsAcceptedDigitText(TB->text().toStdString())) {
      ui::MsgBox(QStringLiteral("Некорректное значение параметра!"), ui::vbCritical | ui::vbOKOnly, QString());
      ui::UnloadForm(this);
      return;
    }
    if (type != kind::Text8) CommitText(TB->text().toStdString());
  } else if (CB->currentIndex() >= 0) {
    CommitListChoice(CB->currentIndex() + 1);
  }
  ui::UnloadForm(this);
}

bool FInput::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and keypad Enter both commit, and the event is consumed so the controls never see it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      KeyEnter();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vx::forms
