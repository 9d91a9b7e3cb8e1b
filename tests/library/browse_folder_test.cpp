// The folder choice goes through the folder dialog with the title cut to
// its first 254 characters.
#include <gtest/gtest.h>

#include "library/browse_folder.h"
#include "platform/ui/folder_dialog.h"

namespace vx::library {
namespace {

TEST(BrowseFolder, GivesTheChosenFolderOrEmptyWhenCancelled) {
  ui::FolderDialogScript script;
  script.Choose("/home/admin/Архив");
  script.Cancel();
  EXPECT_EQ(BrowseFolder(nullptr, "Укажите папку для резервной копии"), "/home/admin/Архив");
  EXPECT_EQ(BrowseFolder(nullptr, "Укажите папку"), "");
  ASSERT_EQ(script.Shown().size(), 2u);
  EXPECT_EQ(script.Shown()[0].prompt, "Укажите папку для резервной копии");
}

TEST(BrowseFolder, ALongTitleShowsItsFirst254Characters) {
  ui::FolderDialogScript script;
  const std::string title(300, 'x');
  BrowseFolder(nullptr, title);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].prompt, QString(254, 'x'));
  // Characters, not bytes: a Cyrillic title is cut at the same place.
  QString cyrillic(300, QChar(0x0416));
  BrowseFolder(nullptr, cyrillic.toStdString());
  EXPECT_EQ(script.Shown()[1].prompt, QString(254, QChar(0x0416)));
}

}  // namespace
}  // namespace vx::library
