#pragma once
// The tree's small configuration with the block, partition and zone cards
// loadable, a main window's MDI area for them, and helpers to open a card
// on a record and to read values back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include "core/shared_state.h"
#include "editors/cfobject.h"
#include "forms/buttons.h"
#include "forms/card_registry.h"
#include "platform/db/recordset.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::editors::testing {

class PanelPartsTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    RegisterEditorCards();
    ui::RegisterForm("FReminding", [] {
      auto* w = new QWidget;
      w->setObjectName("FReminding");
      return w;
    });
    host_ = std::make_unique<QMainWindow>();
    area_ = new QMdiArea(host_.get());
    host_->setCentralWidget(area_);
    host_->resize(900, 720);
    ui::SetMdiArea(area_);
    host_->show();
  }
  void TearDown() override {
    ui::UnloadAllForms();
    ui::SetMdiArea(nullptr);
    host_.reset();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }
  long Long(const std::string& sql) {
    const db::Value v = One(sql);
    return v.IsNull() ? 0 : static_cast<long>(v.ToLong());
  }
  // The card of a record in a state, shown in the MDI area.
  template <class Card>
  Card* Open(int classId, int code, model::EditStateKind state) {
    auto& s = core::Shared();
    tree::SetCurrentContext(classId, code);
    s.CurrentClassId = classId;
    s.EditState = state;
    forms::SelectCardForm();
    auto* card = dynamic_cast<Card*>(forms::LoadSelectedCard());
    if (card) ui::WindowFrame(card)->show();
    return card;
  }
  // A new record of the class under the current context of `parentClass`.
  template <class Card>
  Card* OpenNew(int classId, int parentClass, int parentCode) {
    auto& s = core::Shared();
    tree::SetCurrentContext(parentClass, parentCode);
    s.CurrentClassId = classId;
    for (int slot : {model::sel::Code, model::sel::Type, model::sel::Number}) s.CurrentSelection(slot, classId) = 0;
    s.EditState = model::EditStateKind::StateNew;
    forms::SelectCardForm();
    auto* card = dynamic_cast<Card*>(forms::LoadSelectedCard());
    if (card) ui::WindowFrame(card)->show();
    return card;
  }
  // The user ticks or unticks a row (the list raises ItemCheck).
  static void UserTick(ui::ListItem* item, bool on) {
    item->setData(0, Qt::CheckStateRole, on ? Qt::Checked : Qt::Unchecked);
  }
  static ui::ListItem* Row(ui::ListView* list, int column, const QString& text) {
    for (ui::ListItem* i : list->Items())
      if ((column == 0 ? i->Text() : i->SubItem(column)) == text) return i;
    return nullptr;
  }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
      QApplication::processEvents();
      host_->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
  }

  std::unique_ptr<QMainWindow> host_;
  QMdiArea* area_ = nullptr;
};

}  // namespace vx::editors::testing
