#pragma once
// The table behind StringGrid1: field names as the column headers, row
// numbers as the row headers, the cells of the result as compact batches
// (FetchRows) turned into text only when asked for (painting, copying).
// Rows not yet delivered are empty. The progress text of the top-left
// corner is kept here too. Nothing is editable.
//
// What a cell hands the painter (DisplayRole) is cut to its first
// shownCharacters characters and "…", since laying out a long value costs
// in proportion to its length however little of it shows; a cut cell's
// tooltip and cellText() (copying) give the whole value.
//
// A fill calls setHeader() (F columns, one empty row), then appendRows() in
// row order and setRowCount() with the rows counted so far (N at the end);
// keepRows() ends it early (the memory budget), release() empties the model
// and gives its memory back.
//
// The row count joins the view whole: the result grid keeps nothing per
// row, so a count of millions costs it no more than one of ten.
// Thread: user-interface thread.
#include "FetchRows.h"
#include "TextEncoding.h"

#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace tarnwick::oracle::ui {

// More characters than the widest column on the widest screen shows.
inline constexpr int shownCharacters = 512;
// The length in bytes of the first shownCharacters characters of `bytes` in
// `encoding` (all of them when they are fewer).
std::size_t shownPrefix(std::string_view bytes, const TextEncoding& encoding = TextEncoding());

class FetchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FetchModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The set the names and text cells of the next fill are in (the
    // session's).
    void setEncoding(const TextEncoding& encoding) { encoding_ = encoding; }
    // Returns the rows of the earlier result, for the caller to let go of
    // off this thread (MemoryReleaser).
    [[nodiscard]] std::vector<FetchRows> setHeader(std::vector<std::string> names,
                                                   std::vector<bool> raw);
    void setRowCount(std::int64_t total);
    void appendRows(FetchRows rows);
    void setProgress(const QString& text);
    // Shrinks the grid to its first `rows` rows (at least one).
    void keepRows(std::int64_t rows);
    // No columns, no rows, no progress text. Returns the rows, for the
    // caller to let go of off this thread.
    [[nodiscard]] std::vector<FetchRows> release();

    QString progress() const { return progress_; }
    // The whole value, as copied.
    QString cellText(int row, int column) const;
    // The value as painted: cut after shownCharacters characters.
    QString shownText(int row, int column) const;
    QString fieldName(int column) const;
    // Rows whose cells have arrived.
    std::int64_t deliveredRows() const { return delivered_; }
    // Heap bytes of the stored cells.
    std::size_t storedBytes() const;
    // What the rows take in memory. The fill's memory budget bounds this.
    std::size_t memoryUse() const;

signals:
    void progressChanged(const QString& text);

private:
    StoredCell storedCell(int row, int column) const;
    QString render(StoredCell cell) const;

    std::vector<std::string> names_;
    TextEncoding encoding_;
    std::vector<bool> raw_;
    // N, or 1 for an empty result or before the count.
    int rows_ = 0;
    bool numbered_ = false;
    std::int64_t delivered_ = 0;
    std::vector<FetchRows> batches_;
    QString progress_;
};

} // namespace tarnwick::oracle::ui
