// The packed parameters of a record: reading a value, the loader, the
// in-place editor's commit, the save, and the shipped rows.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <set>

#include "engine_fixture.h"
#include "forms/card_parameters.h"
#include "forms/finput.h"
#include "forms/load.h"
#include "forms/parameter_values.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace vx::forms::testing {
namespace {

using db::Value;

class PackedParameters : public EngineTest {
 protected:
  // A class of its own (25, table ЗОНА) with one parameter of each kind.
  void MakeKindsClass() {
    Exec(
        "INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang) VALUES (25, "
        "'Проба', 'ЗОНА', 'КОД_ЗОНЫ', 'КОД_ТЗ', 'НОМЕР_ЗОНЫ', '0', 5)");
    const char* cols =
        "INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, MinValue, "
        "MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query, Condition) VALUES ";
    for (const std::string& v : std::vector<std::string>{
             "(901, 25, 'Список', 1, 2, '1', '0', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "(902, 25, 'Диапазон', 1, 2, '2', '0', 0, 3, 1, 'Выкл', 'Макс', NULL, NULL, NULL, NULL)",
             "(903, 25, 'Текст', 15, 1, 'АБ', '0', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "(904, 25, 'Адрес', 15, 7, '192.168', '0', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "(905, 25, 'Слово', 2, 3, '-2', '0', -3, 3, 1, '-3', '3', NULL, NULL, NULL, NULL)",
             "(906, 25, 'Скрытое', 3, 6, NULL, '0', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "(907, 25, 'Номер', 4, 4, '0', '0', 0, 99, 1, 'Нет', '99', 'ЗОНА', 'НОМЕР_ЗОНЫ', NULL, NULL)",
             "(908, 25, 'Раздел', 4, 9, '1', '0', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
             "'SELECT НАИМЕНОВАНИЕ, КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?0200 ORDER BY КОД_РАЗДЕЛА', NULL)",
             "(909, 25, 'Переключатель', 1, 5, '7', '0', 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL, NULL)"})
      Exec(cols + v);
    for (int i = 0; i < 3; ++i)
      db().Execute("INSERT INTO ParametrValues (ParametrID, [Value], Description) VALUES (901, ?, ?)",
                   {Value(i * 10), Value("Вариант " + std::to_string(i))});
  }
  void SelectRecord(int cls, int code, int type) {
    auto& s = core::Shared();
    s.CurrentClassId = cls;
    s.CurrentSelection(0, cls) = code;
    s.CurrentSelection(1, cls) = type;
    s.EditState = model::EditStateKind::StateEdit;
  }
  db::Bytes Stored(const std::string& table, const std::string& key, int code) {
    const Value v = One("SELECT ДАННЫЕ FROM " + table + " WHERE " + key + "=" + std::to_string(code));
    return v.IsNull() ? db::Bytes{} : v.AsBytes();
  }
  const ParameterInfo& Entry(int id) {
    return LoadedParameters().Parameters[static_cast<size_t>(FindParametrIndex(id))];
  }
  void Edit(int id) {
    InputContext().InputParametrId = id;
    InputContext().InputParametrIndex = FindParametrIndex(id);
  }
};

TEST_F(PackedParameters, EveryKindLoadsShowsEditsAndSaves) {
  MakeKindsClass();
  core::Shared().CurrentSelection(0, model::cls::Panel) = 1;
  SelectRecord(25, 1, 1);
  LoadClassParametrs(25, 0);
  ASSERT_TRUE(LoaderFailures().empty()) << LoaderFailures()[0].Description;
  // Offsets: 901 0, 902 1, 903 2, 904 17, 905 32, 906 34 (not loaded), 907 37, 908 41, 909 45.
  ASSERT_EQ(LoadedParameters().ParameterData.size(), 46u);
  EXPECT_EQ(FindParametrIndex(906), 0);

  struct Case {
    int id;
    int loadedIndex;   // CurrentIndex after the load
    std::string text;  // its text
    int choose;        // list position to commit (0: the text below)
    std::string typed;
    std::string shownAfter;
    std::vector<std::uint8_t> bytes;  // the field after the commit
  };
  const Case cases[] = {
      {901, 0, "", 3, "", "Вариант 2", {20}},  // a value list; 1 is in no list
      {902, 3, "2", 4, "", "Макс", {3}},       // range with aliases
      {903,
       1,
       "АБ",
       0,
       "Склад ГСМ №1",
       "Склад ГСМ №1",  // text, 15 bytes
       {0xD1, 0xEA, 0xEB, 0xE0, 0xE4, 0x20, 0xC3, 0xD1, 0xCC, 0x20, 0xB9, 0x31, 0, 0, 0}},
      {904, 1, "192.168", 0, "10.0.0.1", "10.0.0.1", {'1', '0', '.', '0', '.', '0', '.', '1', 0, 0, 0, 0, 0, 0, 0}},
      {905, 2, "-2", 1, "", "-3", {0xFD, 0xFF}},              // two bytes, low first
      {907, 2, "1", 3, "", "2", {2, 0, 0, 0}},                // column-held (НОМЕР_ЗОНЫ 1 at load)
      {908, 1, "Периметр", 1, "", "Периметр", {1, 0, 0, 0}},  // kind 9 from its query
      {909, 2, "Да", 1, "", "Нет", {0}},                      // the loader writes a switch's 7 as 1
  };
  auto& set = LoadedParameters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ParameterInfo& p = Entry(c.id);
    EXPECT_EQ(p.CurrentIndex, c.loadedIndex);
    if (c.loadedIndex) {
      EXPECT_EQ(DisplayText(p.Texts[static_cast<size_t>(p.CurrentIndex)]), c.text);
    }
    Edit(c.id);
    if (c.choose) {
      EXPECT_TRUE(CommitListChoice(c.choose));
    } else {
      EXPECT_TRUE(CommitText(c.typed));
    }
    EXPECT_EQ(Entry(c.id).Texts[static_cast<size_t>(Entry(c.id).CurrentIndex)], c.shownAfter);
    const std::vector<std::uint8_t> field(set.ParameterData.begin() + p.Offset,
                                          set.ParameterData.begin() + p.Offset + static_cast<long>(c.bytes.size()));
    EXPECT_EQ(field, c.bytes);
  }
  SaveClassParametrs();
  EXPECT_EQ(Stored("ЗОНА", "КОД_ЗОНЫ", 1), db::Bytes(set.ParameterData.begin(), set.ParameterData.end()));
  EXPECT_EQ(One("SELECT НОМЕР_ЗОНЫ FROM ЗОНА WHERE КОД_ЗОНЫ=1").ToLong(), 2);
  // Loaded again, every value is what was saved.
  LoadClassParametrs(25, 0);
  for (const Case& c : cases)
    EXPECT_EQ(DisplayText(Entry(c.id).Texts[static_cast<size_t>(Entry(c.id).CurrentIndex)]), c.shownAfter) << c.id;
}

TEST_F(PackedParameters, BadInputChangesNothingAndIsReported) {
  MakeKindsClass();
  SelectRecord(25, 1, 1);
  LoadClassParametrs(25, 0);
  const db::Bytes before = LoadedParameters().ParameterData;
  // A list position outside the list, and a text for a list.
  Edit(902);
  EXPECT_FALSE(CommitListChoice(5));
  EXPECT_FALSE(CommitListChoice(0));
  EXPECT_FALSE(CommitText("7"));
  EXPECT_EQ(LoadedParameters().ParameterData, before);
  EXPECT_EQ(Entry(902).CurrentIndex, 3);
  // Digits and dots: the typed form keeps what may stand, Enter refuses the rest.
  EXPECT_EQ(AcceptedDigitText("1a2.3 4"), "12.34");
  EXPECT_EQ(AcceptedDigitText("1234567890123456789"), "123456789012345");
  EXPECT_TRUE(IsAcceptedDigitText("10.0.0.1"));
  EXPECT_FALSE(IsAcceptedDigitText("10,0"));

  // A Null image gives the defaults; a short one reports each parameter
  // that does not fit and loads it as zero bytes.
  ui::MessageBoxScript boxes;
  Exec("UPDATE ЗОНА SET ДАННЫЕ=NULL WHERE КОД_ЗОНЫ=1");
  LoadClassParametrs(25, 0);
  EXPECT_EQ(DisplayText(Entry(903).Texts[1]), "АБ");
  EXPECT_TRUE(boxes.Texts().empty());
  db().Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=1", {Value(db::Bytes{20, 3, 0x41})});
  LoadClassParametrs(25, 0);
  EXPECT_EQ(Entry(901).CurrentIndex, 3);
  EXPECT_EQ(Entry(902).CurrentIndex, 4);
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_TRUE(boxes.Texts()[0].startsWith("Error get parametr!\n"));
  EXPECT_EQ(LoadedParameters().ParameterData[32], 0);  // 905 did not fit: zero bytes
  // The failure's description is the user's language, the box carries the
  // program's title.
  GetParametrValue(99999, 25, 1);
  for (const ui::ShownMessage& m : boxes.Shown()) {
    const QString detail = m.text.mid(m.text.indexOf('\n') + 1);
    EXPECT_FALSE(detail.contains(QRegularExpression("[A-Za-z]{3,}"))) << detail.toStdString();
    EXPECT_EQ(m.title, "АРМ Администратора");
  }

  // A broken condition fails its row only; the other rows load.
  Exec("UPDATE ЗОНА SET ДАННЫЕ=NULL WHERE КОД_ЗОНЫ=1");
  Exec("UPDATE Parametr SET Condition='SELECT Nonsense FROM Nowhere' WHERE ParametrID=902");
  LoadClassParametrs(25, 0);
  ASSERT_EQ(LoaderFailures().size(), 1u);
  EXPECT_EQ(LoaderFailures()[0].ParametrID, 902);
  EXPECT_EQ(FindParametrIndex(902), 0);
  EXPECT_NE(FindParametrIndex(903), 0);

  // An image of another class is never written over the record.
  LoadedParameters().ParameterData.resize(3);
  const db::Bytes stored = Stored("ЗОНА", "КОД_ЗОНЫ", 1);
  EXPECT_THROW(SaveClassParametrs(), db::DbError);
  EXPECT_EQ(Stored("ЗОНА", "КОД_ЗОНЫ", 1), stored);
}

TEST_F(PackedParameters, ReadingAValueAndExpandingPlaceholders) {
  MakeKindsClass();
  SelectRecord(25, 0, 1);
  core::Shared().CurrentSelection(0, model::cls::Panel) = 1;
  db().Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=2",
               {Value(db::Bytes{10, 1,   'A', 'B', 0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,  '1', ' ', '2', '.', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
  EXPECT_EQ(ReadParametrValue(901, 25, 2), Value(10));
  EXPECT_EQ(ReadParametrValue(903, 25, 2).ToText(), std::string("AB") + std::string(13, '\0'));
  EXPECT_EQ(ReadParametrValue(904, 25, 2), Value("12.3"));
  EXPECT_EQ(ReadParametrValue(907, 25, 2), Value(2));   // the column
  EXPECT_EQ(ReadParametrValue(902, 25, 99), Value(2));  // no record: the default
  Exec("UPDATE Parametr SET [Default]=NULL WHERE ParametrID=908");
  EXPECT_THROW(ReadParametrValue(908, 25, 99), db::DbError);  // kind 9 without default fails...
  ui::MessageBoxScript boxes;
  EXPECT_TRUE(GetParametrValue(908, 25, 99).IsNull());
  ASSERT_EQ(boxes.Texts().size(), 1u);  // ...with the message
  EXPECT_TRUE(GetParametrValue(999, 25, 2).IsNull());
  EXPECT_EQ(boxes.Texts().size(), 2u);
  // The current record of the class wins over the argument.
  core::Shared().CurrentSelection(0, 25) = 2;
  EXPECT_EQ(ReadParametrValue(901, 25, 99), Value(10));

  ParameterSet set;
  set.Parameters.resize(2);
  set.ParameterCount = 1;
  set.Parameters[1].ParametrID = 61;
  set.Parameters[1].Codes = {Value(), Value(5)};
  set.Parameters[1].Texts = {"", "5"};
  set.Parameters[1].ValueCount = 1;
  set.Parameters[1].CurrentIndex = 1;
  EXPECT_EQ(ExpandParametrPlaceholders(set, "SELECT ?Parametr061+?Parametr062, ?ParametrX1y"),
            "SELECT 5+1000000, 1000000");
  EXPECT_EQ(ExpandParametrPlaceholders(set, "no placeholder"), "no placeholder");
}

TEST_F(PackedParameters, StepZeroEndsAndTheWidestRangeDoesNotWrap) {
  MakeKindsClass();
  Exec("UPDATE Parametr SET StepValue=0 WHERE ParametrID=902");
  Exec("UPDATE Parametr SET MinValue=32760, MaxValue=32767, [Default]='32767' WHERE ParametrID=905");
  SelectRecord(25, 1, 1);
  LoadClassParametrs(25, 0);
  EXPECT_EQ(Entry(902).ValueCount, 1);
  EXPECT_EQ(Entry(905).ValueCount, 8);
  EXPECT_EQ(Entry(905).CurrentIndex, 8);
}

TEST_F(PackedParameters, APartialReloadKeepsTheEntriesBeforeItAndTheDependencePassRemoves) {
  MakeKindsClass();
  Exec(
      "UPDATE Parametr SET Dependence='SELECT Count(*) FROM Class WHERE ClassID=25 AND ?Parametr902=2' "
      "WHERE ParametrID IN (903, 904)");
  SelectRecord(25, 1, 1);
  LoadClassParametrs(25, 0);
  ASSERT_NE(FindParametrIndex(903), 0);
  const int count = LoadedParameters().ParameterCount;
  LoadedParameters().Parameters[1].Name = "оставлено";
  LoadClassParametrs(25, 902);
  EXPECT_EQ(LoadedParameters().Parameters[1].Name, "оставлено");
  EXPECT_EQ(LoadedParameters().ParameterCount, count);
  // Choosing 3 for 902 hides both adjacent parameters that depend on it.
  Edit(902);
  ASSERT_TRUE(CommitListChoice(4));
  EXPECT_EQ(FindParametrIndex(903), 0);
  EXPECT_EQ(FindParametrIndex(904), 0);
  EXPECT_EQ(LoadedParameters().ParameterCount, count - 2);
}

TEST_F(PackedParameters, TheModemQuestionMovesOnlyInsideTheList) {
  Exec("INSERT INTO МОДЕМ (КОД_МОДЕМА, КОД_ПРИБОРА, КОД_ТИПА_МОДЕМА, ПРИОРИТЕТ) VALUES (11, 1, 3, 1)");
  Exec("INSERT INTO МОДЕМ (КОД_МОДЕМА, КОД_ПРИБОРА, КОД_ТИПА_МОДЕМА, ПРИОРИТЕТ) VALUES (12, 1, 3, 0)");
  auto& s = core::Shared();
  s.CurrentSelection(0, model::cls::Panel) = 1;
  s.CurrentSelection(0, model::cls::Modem) = 3;
  InputContext().InputParametrId = 610;
  struct Case {
    int data, index, count, answer;
    bool taken;
    int moveTo;
  };
  for (const Case& c :
       {Case{1, 1, 2, ui::vbNo, false, 0}, Case{1, 0, 2, ui::vbNo, false, -1}, Case{0, 0, 2, ui::vbNo, false, 1},
        Case{0, 1, 2, ui::vbNo, false, -1}, Case{1, 1, 2, ui::vbYes, true, -1}, Case{5, 0, 2, ui::vbNo, true, -1}}) {
    ui::MessageBoxScript boxes;
    boxes.Answer(c.answer);
    int moveTo = 7;
    EXPECT_EQ(BeforeInputControl(c.data, c.index, c.count, moveTo), c.taken) << c.data << c.index;
    EXPECT_EQ(moveTo, c.moveTo) << c.data << c.index;
  }
}

// Every shipped parameter of every class and record type: the rows load
// without a failing row, offer their values, and a record read and written
// back keeps its image byte for byte, also where its parameters are not
// loaded.
TEST_F(PackedParameters, EveryShippedRowLoadsAndEveryImageRoundTrips) {
  struct Kind {
    int cls;
    const char* table;
    const char* key;
    std::vector<int> types;
  };
  Exec("INSERT INTO МОДЕМ (КОД_МОДЕМА, КОД_ПРИБОРА, КОД_ТИПА_МОДЕМА, ПРИОРИТЕТ, КОД_ГОРОДА) VALUES (100, 1, 3, 1, 1)");
  const Kind kinds[] = {{2, "ПРИБОР", "КОД_ПРИБОРА", {0, 8, 9, 10, 11, 13, 14, 15, 16, 17, 22}},
                        {4, "ЗОНА", "КОД_ЗОНЫ", {0, 1, 2, 3, 4, 5}},
                        {5, "ВЫХОД", "КОД_ВЫХОДА", {1, 7, 8, 9}},
                        {6, "МОДЕМ", "КОД_МОДЕМА", {3, 4}},
                        {7, "КЛЮЧИ", "КОД_КЛЮЧА", {0, 1, 2, 3}}};
  auto& s = core::Shared();
  s.CurrentSelection(0, model::cls::Panel) = 1;
  s.CurrentSelection(0, model::cls::Site) = 1;
  for (const Kind& k : kinds) {
    for (int type : k.types) {
      SCOPED_TRACE(std::to_string(k.cls) + " type " + std::to_string(type));
      if (k.cls != 6) {
        db().Execute(std::string("DELETE FROM ") + k.table + " WHERE " + k.key + "=100");
        db().Execute(std::string("INSERT INTO ") + k.table + " (" + k.key + ") VALUES (100)");
      }
      if (k.cls == 2) s.CurrentSelection(1, 2) = type;
      if (k.cls != 2) s.CurrentSelection(0, 2) = 1;  // the panel with partitions
      SelectRecord(k.cls, 100, type);
      if (k.cls == 6) db().Execute("UPDATE МОДЕМ SET КОД_ТИПА_МОДЕМА=? WHERE КОД_МОДЕМА=100", {Value(type)});
      LoadClassParametrs(k.cls, 0);
      for (const LoaderFailure& f : LoaderFailures()) ADD_FAILURE() << f.ParametrID << ": " << f.Description;
      auto& set = LoadedParameters();
      if (set.ParameterCount == 0) {  // a ППУ output has no parameters
        EXPECT_TRUE(k.cls == 5 && type == 8);
        continue;
      }
      // Every parameter takes the last value of its list. A parameter of a
      // panel, a zone, an output or a key that changes is in what the panel
      // receives: the change marks the panel (PanelChanged).
      std::set<int> loaded;
      for (int i = 1; i <= set.ParameterCount; ++i) {
        const ParameterInfo& p = set.Parameters[static_cast<size_t>(i)];
        EXPECT_GT(p.ValueCount, 0) << p.ParametrID;
        EXPECT_GT(p.CurrentIndex, 0) << p.ParametrID << " has no value by default";
        loaded.insert(p.ParametrID);
        InputContext().InputParametrId = p.ParametrID;
        InputContext().InputParametrIndex = i;
        const int id = p.ParametrID;
        const bool text = p.TypeValue == kind::Text || p.TypeValue == kind::DigitText;
        const bool changes =
            text ? p.Texts[static_cast<size_t>(p.CurrentIndex)] != "12.5" : p.CurrentIndex != p.ValueCount;
        s.PanelChanged = false;
        if (text) {
          CommitText("12.5");
        } else if (p.ValueCount > 0) {
          CommitListChoice(p.ValueCount);
        }
        if (k.cls != 6 && changes) {
          EXPECT_TRUE(s.PanelChanged) << "parameter " << id << " changed without marking its panel";
        }
      }
      // The fields of the parameters not loaded hold bytes of their own.
      db::Recordset rows = db().OpenRecordset(
          "SELECT ParametrID, SizeValue FROM Parametr WHERE ClassID=" + std::to_string(k.cls) + " ORDER BY ParametrID");
      for (; !rows.Eof(); rows.MoveNext())
        if (!loaded.count(rows[0].ToLong()))
          for (int b = 0; b < rows[1].ToLong(); ++b)
            set.ParameterData[static_cast<size_t>(GetParametrOffset(rows[0].ToLong()) + b)] = 0x5A;
      SaveClassParametrs();
      const db::Bytes first = k.cls == 6 ? set.ParameterData : Stored(k.table, k.key, 100);
      if (k.cls != 6) {
        EXPECT_EQ(first, db::Bytes(set.ParameterData.begin(), set.ParameterData.end()));
      }
      LoadClassParametrs(k.cls, 0);
      EXPECT_TRUE(LoaderFailures().empty());
      for (int i = 1; i <= set.ParameterCount; ++i)
        EXPECT_NE(set.Parameters[static_cast<size_t>(i)].CurrentIndex, 0)
            << set.Parameters[static_cast<size_t>(i)].ParametrID;
      SaveClassParametrs();
      if (k.cls != 6) {
        EXPECT_EQ(Stored(k.table, k.key, 100), first);
      }
    }
  }
}

}  // namespace
}  // namespace vx::forms::testing

namespace vx::forms::testing {
namespace {

// OpenParametrInput opens the editor only for a selected row of a known
// parameter outside StateView; Enter refuses a digits-and-dots text that
// is not one.
TEST_F(PackedParameters, TheEditorOpensOnlyWhereItMayAndRefusesABadAddress) {
  MakeKindsClass();
  Exec("UPDATE Parametr SET ClassID=4 WHERE ClassID IN (4, 25) AND ParametrID>=900");
  Exec("DELETE FROM Parametr WHERE ClassID=4 AND ParametrID<900");
  for (model::EditStateKind state : {model::EditStateKind::StateView, model::EditStateKind::StateEdit}) {
    Select(1, state);
    core::Shared().CurrentSelection(1, model::cls::Zone) = 1;
    FixtureCard* card = Open();
    ASSERT_NE(card, nullptr);
    LoadClassForm(4);
    ASSERT_GT(card->PL->Count(), 0);
    card->PL->SetSelectedItem(nullptr);
    OpenParametrInput();
    EXPECT_EQ(ui::FindForm<FInput>(), nullptr);  // nothing selected
    ui::ListItem* address = nullptr;
    for (ui::ListItem* item : card->PL->Items())
      if (item->SubItem(3) == "904") address = item;
    ASSERT_NE(address, nullptr);
    card->PL->SetSelectedItem(address);
    InputContext().InputWidth = 1500;  // the value cell, as a card sets it
    OpenParametrInput();
    auto* input = ui::FindForm<FInput>();
    if (state == model::EditStateKind::StateView) {
      EXPECT_EQ(input, nullptr);
      ui::UnloadAllForms();
      continue;
    }
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->TB->isVisibleTo(input));
    // 30 twips lower than the combo box, 50 narrower than the cell; the box
    // 60 wider than the window.
    const double cell = InputContext().InputWidth;
    EXPECT_EQ(input->height(), ui::TwipsToPixels(285));
    EXPECT_EQ(input->width(), ui::TwipsToPixels(cell - 50));
    EXPECT_EQ(input->TB->geometry(), QRect(0, 0, ui::TwipsToPixels(cell + 10), ui::TwipsToPixels(285)));
    EXPECT_EQ(input->TB->text(), "192.168");
    input->TB->setText("10.a0");  // typing keeps what may stand, and commits
    EXPECT_EQ(input->TB->text(), "10.0");
    EXPECT_EQ(address->SubItem(1), "10.0");
    EXPECT_EQ(InputContext().InputParametrId, 904);
    ui::MessageBoxScript boxes;
    core::Shared().FormLoading = true;  // a text put in without the typing rule
    input->TB->setText("10,0");
    core::Shared().FormLoading = false;
    input->KeyEnter();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Некорректное значение параметра!");
    EXPECT_EQ(boxes.Shown()[0].title, "АРМ Администратора");
    EXPECT_EQ(ui::FindForm<FInput>(), nullptr);
    EXPECT_EQ(address->SubItem(1), "10.0");  // no further commit
    // A row without a parameter number gets "0" and opens nothing.
    address->SetSubItem(3, QString());
    OpenParametrInput();
    EXPECT_EQ(address->SubItem(3), "0");
    EXPECT_EQ(ui::FindForm<FInput>(), nullptr);
    ui::UnloadAllForms();
  }
}

}  // namespace
}  // namespace vx::forms::testing
