#include "library/browse_folder.h"

#include <QString>

#include "platform/ui/folder_dialog.h"

namespace vx::library {

std::string BrowseFolder(QWidget* owner, const std::string& title) {
  const QString prompt = QString::fromStdString(title).left(254);
  return ui::BrowseForFolder(prompt, QString(), owner).toStdString();
}

}  // namespace vx::library
