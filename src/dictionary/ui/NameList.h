#pragma once
// The name lists of the dictionary windows: each item shows a name from the
// database and keeps its CP932 bytes as its Qt::UserRole data.
// Thread: user-interface thread.
#include "DictionaryContext.h"
#include "DictionaryQueries.h"

#include <string>

class QListWidget;
class QListWidgetItem;

namespace tarnwick::dictionary {

// Appends the first column of each row of `query`, run read-only on the
// context's database, to `list` without a signal; no row is current
// afterwards. Throws what the query throws.
void fillNameList(QListWidget& list, const DictionaryContext& context, const Query& query);

// The CP932 bytes of a name list's item.
std::string nameOf(const QListWidgetItem& item);

} // namespace tarnwick::dictionary
