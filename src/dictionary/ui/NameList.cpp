#include "NameList.h"

#include "Sjis.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace tarnwick::dictionary {

void fillNameList(QListWidget& list, const DictionaryContext& context, const Query& query) {
    oracle::Dynaset names = context.oracle.OraDatabase->CreateDynaset(
        query.text, oracle::DynasetOption::ReadOnly, query.values);
    oracle::ResultSet& rows = *names.resultSet;
    const TextEncoding set = context.oracle.OraDatabase->clientSet();
    QSignalBlocker block(&list);
    while (!rows.isEof()) {
        std::string name = rows.value(0).bytes;
        auto* item = new QListWidgetItem(textToQString(name, set), &list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        rows.MoveNext();
    }
    list.setCurrentRow(-1);
}

std::string nameOf(const QListWidgetItem& item) {
    return item.data(Qt::UserRole).toByteArray().toStdString();
}

} // namespace tarnwick::dictionary
