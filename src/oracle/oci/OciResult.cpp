#include "OciResult.h"

#include "ColumnDefines.h"
#include "Cp932.h"
#include "OciValues.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::oracle::oci {

namespace {

// The longest prefix of a cut value (in the client's set) that ends on a
// whole character.
std::string_view wholeCharacters(std::string_view v, const TextEncoding& set) {
    if (set.kind() == TextEncoding::Kind::Utf8) {
        size_t back = 0;
        while (back < 4 && back < v.size() &&
               (static_cast<unsigned char>(v[v.size() - 1 - back]) & 0xC0) == 0x80)
            ++back;
        if (back < v.size()) {
            const auto lead = static_cast<unsigned char>(v[v.size() - 1 - back]);
            const size_t need = lead < 0x80          ? 1
                                : (lead >> 5) == 0x6 ? 2
                                : (lead >> 4) == 0xE ? 3
                                                     : 4;
            if (need > back + 1)
                v.remove_suffix(back + 1);
        }
        return v;
    }
    size_t i = 0;
    while (i < v.size()) {
        const auto b = static_cast<unsigned char>(v[i]);
        const size_t width =
            set.kind() == TextEncoding::Kind::ShiftJis ? (cp932::isLeadByte(b) ? 2 : 1)
            : set.kind() == TextEncoding::Kind::EucJp  ? (b == 0x8F                ? 3
                                                          : b == 0x8E || b >= 0xA1 ? 2
                                                                                   : 1)
                                                       : 1;
        if (i + width > v.size())
            return v.substr(0, i);
        i += width;
    }
    return v;
}

} // namespace

OciResult::OciResult(std::unique_ptr<OciStatement> statement, std::string savepoint)
    : statement_(std::move(statement)), context_(statement_->context()),
      savepoint_(std::move(savepoint)) {
    try {
        statement_->setPrefetchRows(ArrayRows);
        statement_->executeBreakable(0);
        describe();
        throwIfObjectColumns();
        define();
        while (batches_.empty() && !exhausted_) {
            Batch batch = takeSpare();
            if (fetch(batch))
                batches_.push_back(std::move(batch));
            else
                spare_ = std::move(batch);
        }
    } catch (...) {
        release();
        throw;
    }
}

OciResult::~OciResult() {
    release();
}

void OciResult::release() {
    statement_.reset();
    const OciLibrary& oci = context_->api();
    for (void* locator : locators_)
        oci.DescriptorFree(locator, OCI_DTYPE_FILE);
    locators_.clear();
    if (!savepoint_.empty())
        releaseSavepoint();
}

void OciResult::releaseSavepoint() {
    // A session that is gone released the locks with its end.
    if (context_->dead())
        return;
    // Keeps the error the user is about to be shown.
    std::string text = context_->lastErrorText();
    const int position = context_->lastErrorPos();
    // Not breakable: a stop ends the fill, never this rollback. Bounded, so
    // a network that stopped answering cannot hold the worker for ever.
    context_->setCallTimeout(CleanupCallTimeoutMs);
    try {
        OciStatement rollback(context_, "ROLLBACK TO SAVEPOINT " + savepoint_);
        rollback.execute(1);
    } catch (const DatabaseError&) {
        // Left to the session's end (or its loss), which releases them too.
    }
    context_->setCallTimeout(0);
    context_->setError(std::move(text), position);
}

void OciResult::describe() {
    const OciLibrary& oci = context_->api();
    OCIStmt* stmt = statement_->handle();
    OCIError* err = context_->err();
    ub4 count = 0;
    statement_->check(
        oci.AttrGet(stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, err));
    columns_.resize(count);
    for (ub4 i = 0; i < count; ++i) {
        void* param = nullptr;
        statement_->check(oci.ParamGet(stmt, OCI_HTYPE_STMT, err, &param, i + 1));
        ub2 dataType = 0;
        ub2 dataSize = 0;
        sb2 precision = 0;
        sb1 scale = 0;
        OraText* name = nullptr;
        ub4 nameLength = 0;
        sword status =
            oci.AttrGet(param, OCI_DTYPE_PARAM, &dataType, nullptr, OCI_ATTR_DATA_TYPE, err);
        if (status == OCI_SUCCESS)
            status =
                oci.AttrGet(param, OCI_DTYPE_PARAM, &dataSize, nullptr, OCI_ATTR_DATA_SIZE, err);
        if (status == OCI_SUCCESS)
            status =
                oci.AttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, err);
        if (status == OCI_SUCCESS)
            status = oci.AttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, err);
        if (status == OCI_SUCCESS)
            status = oci.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, err);
        Column& column = columns_[i];
        if (status == OCI_SUCCESS && name)
            context_->appendFromClient(
                std::string_view(reinterpret_cast<const char*>(name), nameLength), column.name);
        if (status == OCI_SUCCESS && (dataType == SQLT_NTY || dataType == SQLT_REF)) {
            OraText* typeName = nullptr;
            ub4 typeNameLength = 0;
            if (oci.AttrGet(param, OCI_DTYPE_PARAM, &typeName, &typeNameLength, OCI_ATTR_TYPE_NAME,
                            err) == OCI_SUCCESS &&
                typeName)
                context_->appendFromClient(
                    std::string_view(reinterpret_cast<const char*>(typeName), typeNameLength),
                    column.typeName);
            if (dataType == SQLT_REF)
                column.typeName = "REF " + column.typeName;
            if (column.typeName.empty() || column.typeName == "REF ")
                column.typeName = dataType == SQLT_REF ? "REF" : "OBJECT";
        }
        oci.DescriptorFree(param, OCI_DTYPE_PARAM);
        statement_->check(status);

        const ColumnDefine define =
            columnDefineFor(dataType, dataSize, scale,
                            context_->clientSet().kind() != TextEncoding::Kind::ShiftJis);
        column.typeCode = define.typeCode;
        column.defineType = define.defineType;
        column.width = define.width;
        column.kind = define.kind;
        column.marker = define.marker;
        column.locators = define.locators;
        column.objectKind = define.objectKind;
    }
}

void OciResult::throwIfObjectColumns() const {
    ObjectColumnsFound found;
    for (const Column& column : columns_) {
        found.names.push_back(column.name);
        found.markers.push_back(column.objectKind ? "#" + column.typeName + "#" : std::string());
    }
    if (std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.objectKind; }))
        throw found;
}

void OciResult::define() {
    size_t rowBytes = 0;
    for (const Column& column : columns_)
        rowBytes += static_cast<size_t>(column.width) + sizeof(sb2) + 2 * sizeof(ub2);
    arrayRows_ = rowBytes * ArrayRows <= ArrayBudgetBytes ? ArrayRows : MinArrayRows;
    const OciLibrary& oci = context_->api();
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        column.data.resize(static_cast<size_t>(column.width) * arrayRows_);
        column.indicators.resize(arrayRows_);
        column.lengths.resize(arrayRows_);
        column.codes.resize(arrayRows_);
        void* target = column.data.data();
        if (column.locators) {
            // One locator per row, allocated here and freed with the result.
            column.data.assign(sizeof(void*) * arrayRows_, 0);
            auto** slots = reinterpret_cast<void**>(column.data.data());
            for (ub4 r = 0; r < arrayRows_; ++r) {
                statement_->check(
                    oci.DescriptorAlloc(context_->env(), &slots[r], OCI_DTYPE_FILE, 0, nullptr));
                locators_.push_back(slots[r]);
            }
            target = slots;
        }
        OCIDefine* define = nullptr;
        statement_->check(oci.DefineByPos(statement_->handle(), &define, context_->err(),
                                          static_cast<ub4>(i + 1), target, column.width,
                                          column.defineType, column.indicators.data(),
                                          column.lengths.data(), column.codes.data(), OCI_DEFAULT));
    }
}

OciResult::Batch OciResult::takeSpare() {
    Batch batch = std::move(spare_);
    spare_ = Batch{};
    return batch;
}

bool OciResult::fetch(Batch& batch) {
    batch.bytes.clear();
    batch.ends.clear();
    batch.kinds.clear();
    batch.rows = 0;
    if (exhausted_)
        return false;
    context_->requireAlive();
    const OciLibrary& oci = context_->api();
    const sword status = context_->breakable([&] {
        return oci.StmtFetch2(statement_->handle(), context_->err(), arrayRows_, OCI_FETCH_NEXT, 0,
                              OCI_DEFAULT);
    });
    ++fetchCalls_;
    if (status == OCI_NO_DATA)
        exhausted_ = true;
    else if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
        statement_->fail(status);
    ub4 rows = 0;
    statement_->check(oci.AttrGet(statement_->handle(), OCI_HTYPE_STMT, &rows, nullptr,
                                  OCI_ATTR_ROWS_FETCHED, context_->err()));
    rows = std::min(rows, arrayRows_);
    const size_t cells = static_cast<size_t>(rows) * columns_.size();
    batch.ends.reserve(cells);
    batch.kinds.reserve(cells);
    for (ub4 r = 0; r < rows; ++r)
        for (const Column& column : columns_)
            appendCell(column, r, batch);
    batch.rows = rows;
    fetchedRows_ += rows;
    return rows > 0;
}

void OciResult::appendCell(const Column& column, size_t row, Batch& batch) const {
    const sb2 indicator = column.indicators[row];
    std::string& out = batch.bytes;
    if (indicator == -1) {
        batch.kinds.push_back(ValueKind::Null);
        batch.ends.push_back(static_cast<std::uint32_t>(out.size()));
        return;
    }
    if (column.marker) {
        out.append(column.marker);
        batch.kinds.push_back(column.kind);
        batch.ends.push_back(static_cast<std::uint32_t>(out.size()));
        return;
    }
    const char* data = column.data.data() + row * static_cast<size_t>(column.width);
    const size_t length = std::min<size_t>(column.lengths[row], static_cast<size_t>(column.width));
    switch (column.kind) {
    case ValueKind::Text: {
        const size_t start = out.size();
        std::string_view value(data, length);
        if (indicator != 0) // cut to the buffer: its original length, or -2
            value = wholeCharacters(value, context_->clientSet());
        context_->appendFromClient(value, out);
        size_t end = out.size();
        while (end > start && out[end - 1] == ' ')
            --end;
        out.resize(end);
        break;
    }
    case ValueKind::Number:
        if (column.defineType == SQLT_BDOUBLE) {
            double number = 0;
            std::memcpy(&number, data, sizeof number);
            appendDoubleText(number, out);
        } else if (column.defineType == SQLT_BFLOAT) {
            float number = 0;
            std::memcpy(&number, data, sizeof number);
            appendFloatText(number, out);
        } else {
            appendNumberText(std::string_view(data, static_cast<size_t>(column.width)), out);
        }
        break;
    case ValueKind::Date:
        if (column.defineType == SQLT_DAT)
            appendDateText(std::string_view(data, 7), out);
        else // the server's text, in the session's date form
            out.append(data, length);
        break;
    default:
        out.append(data, length);
        break;
    }
    batch.kinds.push_back(column.kind);
    batch.ends.push_back(static_cast<std::uint32_t>(out.size()));
}

void OciResult::moveNext() {
    if (batches_.empty())
        return;
    if (++row_ < batches_.front().rows)
        return;
    row_ = 0;
    spare_ = std::move(batches_.front());
    batches_.pop_front();
    if (batches_.empty() && !exhausted_) {
        while (batches_.empty() && !exhausted_) {
            Batch batch = takeSpare();
            if (fetch(batch))
                batches_.push_back(std::move(batch));
            else
                spare_ = std::move(batch);
        }
    }
}

std::int64_t OciResult::recordCount() {
    while (!exhausted_) {
        Batch batch = takeSpare();
        if (fetch(batch))
            batches_.push_back(std::move(batch));
        else
            spare_ = std::move(batch);
    }
    return fetchedRows_;
}

std::string OciResult::fieldName(int field) const {
    return columns_.at(static_cast<size_t>(field)).name;
}

int OciResult::fieldType(int field) const {
    return columns_.at(static_cast<size_t>(field)).typeCode;
}

CellView OciResult::cell(int field) const {
    if (batches_.empty())
        throw DatabaseError(
            cp932::encode(u"現在の行がありません。結果セットの最後の行を過ぎています。"));
    if (field < 0 || static_cast<size_t>(field) >= columns_.size())
        throw DatabaseError(cp932::encode(u"結果セットに列 ") + std::to_string(field) +
                            cp932::encode(u" はありません。"));
    const Batch& batch = batches_.front();
    const size_t index = row_ * columns_.size() + static_cast<size_t>(field);
    const size_t start = index == 0 ? 0 : batch.ends[index - 1];
    return {batch.kinds[index],
            std::string_view(batch.bytes).substr(start, batch.ends[index] - start)};
}

Value OciResult::value(int field) const {
    const CellView view = cell(field);
    return {view.kind, std::string(view.bytes)};
}

void OciResult::readRow(std::vector<CellView>& cells) {
    if (batches_.empty())
        throw DatabaseError(
            cp932::encode(u"現在の行がありません。結果セットの最後の行を過ぎています。"));
    const size_t count = columns_.size();
    cells.resize(count);
    const Batch& batch = batches_.front();
    const std::string_view bytes(batch.bytes);
    size_t index = row_ * count;
    size_t start = index == 0 ? 0 : batch.ends[index - 1];
    for (size_t i = 0; i < count; ++i, ++index) {
        const size_t end = batch.ends[index];
        cells[i] = {batch.kinds[index], bytes.substr(start, end - start)};
        start = end;
    }
}

} // namespace tarnwick::oracle::oci
