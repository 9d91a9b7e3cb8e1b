#pragma once
// Deleting one record of a component class together with what hangs on it,
// driven by the metadata: the ClassDependences links of the classes that
// depend on it (Type 0 their rows are deleted, 1 their parent key is set to
// 0, 2 they are moved to a replacement record of the deleted record's
// class), then the deleted class's own Delete list (tables whose rows
// carrying the code are deleted; it names the class's own table, so the
// record itself goes here) and Update list (columns reset on the rows that
// carry the code). One level deep: the caller deletes deeper rows itself;
// only the columns that name a deleted child row through a Type 1 link of
// the child's class are set to 0 with it, as that row's own delete does.
#include <cstdint>

namespace vx::tree {

// Runs the whole cascade of record `recordId` of class `classId` on
// LocalBase as one transaction: when any step fails (a class row missing,
// a Type 2 child without a main parent link or without a replacement
// record, an unknown Type, a Null or over-long list, an Update entry
// without ".", a statement the database refuses) everything the cascade
// changed is rolled back and the result is false. No message is shown.
// Type 2 children read the current record of their main parent from
// CurrentSelection.
bool DeleteRecordCascade(std::int32_t classId, std::int32_t recordId);

}  // namespace vx::tree
