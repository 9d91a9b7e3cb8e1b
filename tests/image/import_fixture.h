#pragma once
// The site fixture with two sites in the component tree (tree 1 shown in a
// keyed tree view): images of its panels are built, read back (signature at
// bytes 0 and 1) and imported into site 2.
#include <memory>
#include <string>
#include <vector>

#include "image/panel_import.h"
#include "image/site_fixture.h"
#include "library/panel_image.h"
#include "model/node_key.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"

namespace vx::image::testing {

class ImportTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (HasFatalFailure()) return;
    Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 1, 'Склад')");
    Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (2, 2, 'Офис')");
    bool hasTree1 = false;
    for (const auto& q : db().QueryDefs()) hasTree1 = hasTree1 || q.name == tree::kTree1Name;
    if (!hasTree1) db().CreateQueryDef(tree::kTree1Name, tree::kTree1Sql);
    tree::State().TreeQueries[1] = tree::kTree1Name;
    view_ = std::make_unique<ui::KeyedTreeView>();
    tree::RegisterTreeControl(1, view_.get());
    core::Shared().CurrentTreeIndex = 1;
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  }
  void TearDown() override {
    tree::RegisterTreeControl(1, nullptr);
    tree::ResetState();
    view_.reset();
    SiteTest::TearDown();
  }

  // The image of `command` for `panel` as the programmer reads it back.
  std::vector<std::uint8_t> ReadBack(int command, int panel) {
    const library::PanelImageResult r = Build(command, panel);
    EXPECT_TRUE(r.ok()) << r.error;
    std::vector<std::uint8_t> image = r.bytes;
    if (image.size() < 3) return image;
    image[0] = image[1];
    image[1] = image[2];
    image[2] = 0;
    return image;
  }

  std::int64_t Count(const std::string& from) { return One("SELECT Count(*) FROM " + from).ToLong(); }
  // Rows of every table the import writes.
  std::vector<std::int64_t> Rows() {
    std::vector<std::int64_t> n;
    for (const char* t : {"ПРИБОР", "БЛОК", "ВЫХОД", "РАЗДЕЛ", "ЗОНА", "КЛЮЧИ", "[Р-К]", "Journal"})
      n.push_back(Count(t));
    return n;
  }
  std::string SelectedKey() const {
    ui::TreeNode* n = view_->SelectedNode();
    return n ? n->Key().toStdString() : std::string();
  }
  static std::string PanelNode(int site, std::int64_t panel) {
    return "B2" + model::FormatNodeCode(site) + model::FormatNodeCode(panel);
  }

  std::unique_ptr<ui::KeyedTreeView> view_;
};

}  // namespace vx::image::testing
