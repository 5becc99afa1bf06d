#include "FetchModel.h"

#include "Cp932.h"
#include "Sjis.h"

#include <QDate>
#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle::ui {

namespace {

int digits(std::string_view text, std::size_t at, std::size_t count, bool& ok) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY-MM-DD" as a date, or an invalid date.
QDate parseDate(std::string_view text) {
    bool ok = text.size() == 10 && text[4] == '-' && text[7] == '-';
    int year = digits(text, 0, 4, ok);
    int month = digits(text, 5, 2, ok);
    int day = digits(text, 8, 2, ok);
    return ok ? QDate(year, month, day) : QDate();
}

} // namespace

std::size_t shownPrefix(std::string_view bytes, const TextEncoding& encoding) {
    if (bytes.size() <= static_cast<std::size_t>(shownCharacters))
        return bytes.size();
    std::size_t at = 0;
    const bool shiftJis = encoding.kind() == TextEncoding::Kind::ShiftJis;
    for (int n = 0; n < shownCharacters && at < bytes.size(); ++n) {
        if (!shiftJis) {
            at += encoding.characterLength(bytes, at);
            continue;
        }
        bool pair =
            cp932::isLeadByte(static_cast<unsigned char>(bytes[at])) && at + 1 < bytes.size();
        at += pair ? 2 : 1;
    }
    return at;
}

FetchModel::FetchModel(QObject* parent) : QAbstractTableModel(parent) {}

int FetchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int FetchModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

StoredCell FetchModel::storedCell(int row, int column) const {
    auto after =
        std::upper_bound(batches_.begin(), batches_.end(), std::int64_t{row},
                         [](std::int64_t r, const FetchRows& b) { return r < b.firstRow(); });
    if (after == batches_.begin())
        return {CellKind::Text, {}};
    const FetchRows& batch = *(after - 1);
    if (row >= batch.endRow())
        return {CellKind::Text, {}};
    return batch.cell(row - batch.firstRow(), column);
}

QString FetchModel::render(StoredCell cell) const {
    switch (cell.kind) {
    case CellKind::Null:
        return u"#null#"_s;
    case CellKind::Raw:
        return u"#RAW#"_s;
    case CellKind::Date: {
        QDate date = parseDate(cell.bytes);
        // The Japanese short date whatever the locale: 1980/12/17.
        if (date.isValid())
            return date.toString(u"yyyy/MM/dd"_s);
        return textToQString(cell.bytes, encoding_);
    }
    case CellKind::Number:
        return QString::fromLatin1(cell.bytes.data(), static_cast<qsizetype>(cell.bytes.size()));
    case CellKind::Text:
    case CellKind::Binary:
        return textToQString(cell.bytes, encoding_);
    }
    return {};
}

QString FetchModel::cellText(int row, int column) const {
    return render(storedCell(row, column));
}

QString FetchModel::shownText(int row, int column) const {
    StoredCell cell = storedCell(row, column);
    if (cell.kind != CellKind::Text && cell.kind != CellKind::Binary)
        return render(cell);
    std::size_t cut = shownPrefix(cell.bytes, encoding_);
    if (cut == cell.bytes.size())
        return textToQString(cell.bytes, encoding_);
    return textToQString(cell.bytes.substr(0, cut), encoding_) + u'…';
}

QString FetchModel::fieldName(int column) const {
    if (column < 0 || column >= static_cast<int>(names_.size()))
        return {};
    return textToQString(names_[static_cast<std::size_t>(column)], encoding_);
}

QVariant FetchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return shownText(index.row(), index.column());
    if (role == Qt::ToolTipRole) {
        // Only a cut cell has more to show. Rich text, so the tip wraps
        // its lines instead of growing as wide as the value.
        StoredCell cell = storedCell(index.row(), index.column());
        if ((cell.kind != CellKind::Text && cell.kind != CellKind::Binary) ||
            shownPrefix(cell.bytes, encoding_) == cell.bytes.size())
            return {};
        return QString(u"<qt>"_s + render(cell).toHtmlEscaped());
    }
    return {};
}

QVariant FetchModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return fieldName(section);
    // Before the count, and for an empty result, the one row has no number.
    if (!numbered_)
        return QString();
    return QString::number(section + 1);
}

Qt::ItemFlags FetchModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

std::vector<FetchRows> FetchModel::setHeader(std::vector<std::string> names,
                                             std::vector<bool> raw) {
    beginResetModel();
    names_ = std::move(names);
    raw_ = std::move(raw);
    std::vector<FetchRows> released;
    released.swap(batches_);
    delivered_ = 0;
    numbered_ = false;
    rows_ = 1;
    endResetModel();
    return released;
}

void FetchModel::setRowCount(std::int64_t total) {
    const int rows = static_cast<int>(std::clamp<std::int64_t>(total, 1, INT_MAX - 1));
    bool numbered = total > 0;
    if (numbered != numbered_) {
        numbered_ = numbered;
        emit headerDataChanged(Qt::Vertical, 0, 0);
    }
    if (rows <= rows_)
        return;
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
}

void FetchModel::appendRows(FetchRows rows) {
    if (rows.rowCount() == 0)
        return;
    delivered_ = rows.endRow();
    std::int64_t first = rows.firstRow();
    batches_.push_back(std::move(rows));
    // Rows past the view's count show when it grows.
    if (!names_.empty() && first < rows_) {
        int last = static_cast<int>(std::min<std::int64_t>(delivered_, rows_) - 1);
        emit dataChanged(index(static_cast<int>(first), 0),
                         index(last, static_cast<int>(names_.size()) - 1), {Qt::DisplayRole});
    }
}

void FetchModel::setProgress(const QString& text) {
    if (text == progress_)
        return;
    progress_ = text;
    emit progressChanged(progress_);
}

void FetchModel::keepRows(std::int64_t rows) {
    int kept = static_cast<int>(std::clamp<std::int64_t>(rows, 1, rows_));
    if (kept < rows_) {
        beginRemoveRows({}, kept, rows_ - 1);
        rows_ = kept;
        endRemoveRows();
    }
}

std::vector<FetchRows> FetchModel::release() {
    beginResetModel();
    std::vector<std::string>().swap(names_);
    std::vector<bool>().swap(raw_);
    std::vector<FetchRows> released;
    released.swap(batches_);
    delivered_ = 0;
    numbered_ = false;
    rows_ = 0;
    endResetModel();
    setProgress(QString());
    return released;
}

std::size_t FetchModel::memoryUse() const {
    return storedBytes();
}

std::size_t FetchModel::storedBytes() const {
    std::size_t bytes = batches_.capacity() * sizeof(FetchRows);
    for (const FetchRows& batch : batches_)
        bytes += batch.storedBytes();
    return bytes;
}

} // namespace tarnwick::oracle::ui
