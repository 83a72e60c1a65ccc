#pragma once

#include <QString>

#include <memory>

class RecordStore;
class TFields;

// A dataset filter compiled once against the dataset's fields and evaluated per record over the
// stored values. Grammar, without regard to case:
//   or := and {OR and};  and := not {AND not};  not := NOT not | test
//   test := operand [(= | <> | != | < | > | <= | >=) operand | [NOT] LIKE 'pattern' [ESCAPE 'c'] | IS [NOT] NULL
//           | [NOT] IN (operand {, operand})]
//   operand := field | [field name] | 'text' | number | TRUE | FALSE | NULL | ( or )
// Texts compare without regard to case; date fields compare with 'yyyy-mm-dd' or 'dd/mm/yyyy' texts;
// LIKE takes % and _ as wildcards; after the ESCAPE character they stand for themselves. A comparison
// with NULL is true only for = NULL on a null value and for <> NULL on a value.
class FilterExpression {
public:
    FilterExpression(const QString &text, const TFields &fields);   // throws DataError
    ~FilterExpression();
    FilterExpression(const FilterExpression &) = delete;
    FilterExpression &operator=(const FilterExpression &) = delete;

    bool matches(const RecordStore &records, int record) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};
