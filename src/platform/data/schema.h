#pragma once

#include <QString>
#include <vector>

namespace data {

enum class FieldType { Text, Memo, Byte, Integer, Long, Single, Double, DateTime, YesNo };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;                  // Text: maximum characters; Memo: optional size; others 0
    bool allowZeroLength = false;  // Text and Memo: "" is accepted
    bool operator==(const FieldDef&) const = default;
};

struct IndexField {
    QString name;
    bool descending = false;
    bool operator==(const IndexField&) const = default;
};

// A named index. Only the primary index refuses repeated keys and Nulls;
// every other index accepts both.
struct IndexDef {
    QString name;
    std::vector<IndexField> fields;
    bool primary = false;
    bool operator==(const IndexDef&) const = default;
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
};

// Shorthands for building definitions.
inline FieldDef textField(const QString& name, int size, bool allowZeroLength = false)
{
    return {name, FieldType::Text, size, allowZeroLength};
}
inline FieldDef field(const QString& name, FieldType type) { return {name, type, 0, false}; }

} // namespace data
