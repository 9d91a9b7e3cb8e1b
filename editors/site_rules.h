#pragma once
// The site card's own rules beside the engine's save: a site type typed
// into the card is added to the reference ТИП_ОБЪЕКТА once; a new site is
// numbered one above the highest site number; a new site gets its root
// division "Персонал". Plain functions over the front end (LocalBase); the
// card calls them inside its save's transaction.
#include <QString>
#include <cstdint>

namespace vx::editors {

// The code of the site type named `name` (trimmed): the existing row's, or
// a new row's ("added" true). A name longer than the column (50
// characters) raises DbError 3163 and adds nothing.
struct SiteType {
  std::int32_t code = 0;
  bool added = false;
};
SiteType FindOrAddSiteType(const QString& name);

// One more than the highest site number, 1 when there is none.
std::int32_t NextSiteNumber();

// Numbers the new site `site` with NextSiteNumber() (taken with the site's
// own row in the table) and gives it its root division "Персонал" (parent 0).
// Returns the number.
std::int32_t SetUpNewSite(std::int32_t site);

}  // namespace vx::editors
