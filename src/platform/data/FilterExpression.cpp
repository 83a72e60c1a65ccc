/*
 * Compiles a filter text into a tree of nodes once, then tests that tree against one record at a
 * time. The Parser tokenizes the whole text up front, then descends through OR, AND, NOT and
 * single tests. It resolves field names against the dataset's fields and converts each literal
 * compared with a field into that field's stored form, so evaluation only reads stored values and
 * compares them. Syntax, name and conversion problems throw DataError during parsing. The finished
 * root is owned by FilterExpression and evaluated by matches, which wraps the store and record
 * index in a Row.
 */
#include "FilterExpression.h"

#include "DataError.h"
#include "FieldValue.h"
#include "LikePattern.h"
#include "RecordStore.h"
#include "TField.h"
#include "TFields.h"

#include <QRegularExpression>

#include <vector>

namespace {
// The record a filter is evaluated on.
struct Row {
    // Held by reference: a Row lives only for one matches call, so the store must outlive that
    // call.
    const RecordStore &records;
    int record;

    // Every field read during a test goes through here, by the field's index in the dataset's
    // fields.
    StoredValue at(int field) const { return records.value(record, field); }
};
}

// Each node answers whether one record satisfies its part of the filter; nodes own their children,
// so the tree is freed from the root down.
struct FilterExpression::Node {
    virtual ~Node() = default;
    virtual bool test(const Row &row) const = 0;
};

namespace {
using NodePtr = std::unique_ptr<FilterExpression::Node>;

struct Token {
    // Word is an unquoted identifier or keyword, Name a bracketed field name, Text a quoted
    // literal with doubled quotes already collapsed, and End the token that closes every token
    // list.
    enum Kind { Word, Name, Text, Number, Symbol, End } kind = End;
    QString text;
    // Index in the filter text of the token's first character; fail reports it plus one.
    int position = 0;
};

// A field or a literal; literals compared with a field are converted to that field's stored form.
struct Operand {
    // Field operands read the record; the others carry a fixed literal. Null never sets literal,
    // so its value is always null.
    enum Kind { Field, Text, Number, Boolean, Null } kind = Null;
    int field = -1;
    TFieldType type = TFieldType::ftUnknown;
    QVariant literal;
    // The literal as written, sign included, e.g. "-12"; convertFor converts from this spelling
    // rather than from literal.
    QString spelling;

    StoredValue value(const Row &row) const { return kind == Field ? row.at(field) : StoredValue(literal); }
};

class And : public FilterExpression::Node {
public:
    And(NodePtr left, NodePtr right) : m_left(std::move(left)), m_right(std::move(right)) {}
    // Short-circuits: the right side is tested only when the left side is true.
    bool test(const Row &row) const override { return m_left->test(row) && m_right->test(row); }

private:
    NodePtr m_left, m_right;
};

class Or : public FilterExpression::Node {
public:
    Or(NodePtr left, NodePtr right) : m_left(std::move(left)), m_right(std::move(right)) {}
    // The right side is tested only when the left side is false.
    bool test(const Row &row) const override { return m_left->test(row) || m_right->test(row); }

private:
    NodePtr m_left, m_right;
};

class Not : public FilterExpression::Node {
public:
    explicit Not(NodePtr inner) : m_inner(std::move(inner)) {}
    // Because LIKE and IN are false on a null value, NOT LIKE and NOT IN built with this node are
    // true on a null value.
    bool test(const Row &row) const override { return !m_inner->test(row); }

private:
    NodePtr m_inner;
};

class Compare : public FilterExpression::Node {
public:
    enum Op { Eq, Ne, Lt, Gt, Le, Ge };
    Compare(Op op, Operand left, Operand right) : m_op(op), m_left(std::move(left)), m_right(std::move(right)) {}
    bool test(const Row &row) const override
    {
        const StoredValue a = m_left.value(row);
        const StoredValue b = m_right.value(row);
        const bool aNull = a.isNull(), bNull = b.isNull();
        // With a null side, only = with both sides null and <> with exactly one side null are
        // true; <, >, <=, >= and <> with two nulls are all false.
        if (aNull || bNull) {
            if (m_op == Eq)
                return aNull && bNull;
            return m_op == Ne && aNull != bNull;
        }
        // Literals facing a field were put in its stored form at parse time, so both sides are of
        // one kind; e.g. [Name] = 'ana' matches "Ana" because texts compare without regard to
        // case.
        const int c = FieldValue::compare(a, b);
        switch (m_op) {
        case Eq: return c == 0;
        case Ne: return c != 0;
        case Lt: return c < 0;
        case Gt: return c > 0;
        case Le: return c <= 0;
        case Ge: return c >= 0;
        }
        // Reached only if m_op holds a value outside the enum.
        return false;
    }

private:
    Op m_op;
    Operand m_left, m_right;
};

class Like : public FilterExpression::Node {
public:
    // The pattern is compiled once here and reused for every record; parseTest passes a
    // default-constructed QChar when no ESCAPE was written.
    Like(Operand operand, const QString &pattern, QChar escape)
        : m_operand(std::move(operand)), m_pattern(LikePattern::matcher(pattern, escape))
    {
    }
    bool test(const Row &row) const override
    {
        const StoredValue value = m_operand.value(row);
        // A null value never matches, whatever the pattern.
        if (value.isNull())
            return false;
        // Stored text is matched in place; only other kinds are first rendered with the operand's
        // field kind through FieldValue::toText.
        if (value.isUtf8())
            return m_pattern.match(value.toString()).hasMatch();
        if (value.isText())
            return m_pattern.match(value.utf16View()).hasMatch();
        return m_pattern.match(FieldValue::toText(m_operand.type, value)).hasMatch();
    }

private:
    Operand m_operand;
    QRegularExpression m_pattern;
};

class IsNull : public FilterExpression::Node {
public:
    explicit IsNull(Operand operand) : m_operand(std::move(operand)) {}
    // The only test that is true on a null value; IS NOT NULL is this node under Not.
    bool test(const Row &row) const override { return m_operand.value(row).isNull(); }

private:
    Operand m_operand;
};

class In : public FilterExpression::Node {
public:
    In(Operand operand, std::vector<Operand> values) : m_operand(std::move(operand)), m_values(std::move(values)) {}
    bool test(const Row &row) const override
    {
        const StoredValue value = m_operand.value(row);
        // A null operand is in no list; null candidates are skipped, so IN (NULL) is never true.
        if (value.isNull())
            return false;
        // Returns at the first candidate that compares equal.
        for (const Operand &candidate : m_values) {
            const StoredValue other = candidate.value(row);
            if (!other.isNull() && FieldValue::compare(value, other) == 0)
                return true;
        }
        return false;
    }

private:
    Operand m_operand;
    std::vector<Operand> m_values;
};

// A boolean field standing alone is true when it holds true.
class Truth : public FilterExpression::Node {
public:
    explicit Truth(Operand operand) : m_operand(std::move(operand)) {}
    bool test(const Row &row) const override
    {
        const StoredValue value = m_operand.value(row);
        // A null flag counts as false, not an error, so NOT [Flag] holds for it.
        return !value.isNull() && value.toBool();
    }

private:
    Operand m_operand;
};

class Parser {
public:
    // The whole text is tokenized in the constructor, so an unclosed quote or bracket throws
    // before any parsing.
    Parser(const QString &text, const TFields &fields) : m_text(text), m_fields(fields) { tokenize(); }

    NodePtr parse()
    {
        NodePtr root = parseOr();
        // Parsing stops at the first token no rule takes, e.g. the ')' in "A = 1)" or the 2 in "A
        // = 1 2"; anything left over is an error.
        if (current().kind != Token::End)
            fail(QStringLiteral("no se esperaba '%1'").arg(current().text));
        return root;
    }

private:
    [[noreturn]] void fail(const QString &detail) const
    {
        // The position is 1-based: a problem at the first character reports 1.
        throw DataError(QStringLiteral("Error en el filtro \"%1\" (posición %2): %3")
                            .arg(m_text)
                            .arg(current().position + 1)
                            .arg(detail));
    }

    void tokenize()
    {
        int i = 0;
        const int n = int(m_text.size());
        while (true) {
            // Whitespace outside quotes and brackets only separates tokens.
            while (i < n && m_text[i].isSpace())
                ++i;
            Token token;
            token.position = i;
            // End takes the position just past the text, so an incomplete filter reports its
            // length plus one.
            if (i >= n) {
                m_tokens.push_back(token);
                return;
            }
            const QChar c = m_text[i];
            if (c == QLatin1Char('\'')) {
                token.kind = Token::Text;
                // Two quotes in a row inside a text stand for one: 'O''Hara' reads as O'Hara.
                for (++i;; ++i) {
                    if (i >= n) {
                        // Makes the unfinished token current so fail reports where the quote
                        // opened.
                        m_index = int(m_tokens.size());
                        m_tokens.push_back(token);
                        fail(QStringLiteral("falta la comilla de cierre"));
                    }
                    if (m_text[i] == QLatin1Char('\'')) {
                        if (i + 1 < n && m_text[i + 1] == QLatin1Char('\'')) {
                            token.text += QLatin1Char('\'');
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    token.text += m_text[i];
                }
            } else if (c == QLatin1Char('[')) {
                // The name runs to the first ']', so it cannot contain ']'; spaces around it are
                // trimmed, so [ Total ] names Total.
                const int close = int(m_text.indexOf(QLatin1Char(']'), i));
                if (close < 0) {
                    m_index = int(m_tokens.size());
                    m_tokens.push_back(token);
                    fail(QStringLiteral("falta el corchete de cierre"));
                }
                token.kind = Token::Name;
                token.text = m_text.mid(i + 1, close - i - 1).trimmed();
                i = close + 1;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && m_text[i + 1].isDigit())) {
                token.kind = Token::Number;
                while (i < n && (m_text[i].isDigit() || m_text[i] == QLatin1Char('.')))
                    token.text += m_text[i++];
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                // Keywords and field names both come out as Word; the parser tells them apart by
                // context.
                token.kind = Token::Word;
                while (i < n && (m_text[i].isLetterOrNumber() || m_text[i] == QLatin1Char('_')))
                    token.text += m_text[i++];
            } else {
                token.kind = Token::Symbol;
                // Two-character operators are tried first so "<=" is not read as "<" then "=".
                const QString two = m_text.mid(i, 2);
                if (two == QLatin1String("<>") || two == QLatin1String("!=") || two == QLatin1String("<=")
                    || two == QLatin1String(">=")) {
                    token.text = two;
                    i += 2;
                } else {
                    // Any other character becomes a one-character symbol, even one no rule uses;
                    // the parser rejects it when it meets it.
                    token.text = QString(c);
                    ++i;
                }
            }
            m_tokens.push_back(token);
        }
    }

    // Past the end this keeps returning the End token, so rules can look ahead without bounds
    // checks.
    const Token &current() const { return m_tokens.at(std::min<size_t>(m_index, m_tokens.size() - 1)); }

    bool isWord(const char *word) const
    {
        // Keywords match without regard to case: and, And and AND are the same.
        return current().kind == Token::Word && current().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    bool isSymbol(const char *symbol) const
    {
        return current().kind == Token::Symbol && current().text == QLatin1String(symbol);
    }

    bool acceptWord(const char *word)
    {
        if (!isWord(word))
            return false;
        ++m_index;
        return true;
    }

    void expectSymbol(const char *symbol)
    {
        if (!isSymbol(symbol))
            fail(QStringLiteral("se esperaba '%1'").arg(QLatin1String(symbol)));
        ++m_index;
    }

    // The tree is built, evaluated and freed by recursion: its depth stays within these.
    static constexpr int kMaxNesting = 64;
    // AND and OR chains build left-deep trees, one level per operator, so this count bounds a
    // depth that the nesting limit does not see; A=1 OR B=2 OR C=3 counts two.
    static constexpr int kMaxConditions = 1000;

    void countCondition()
    {
        if (++m_conditions > kMaxConditions)
            fail(QStringLiteral("el filtro tiene más de %1 condiciones").arg(kMaxConditions));
    }

    // One more level of parentheses or NOT while it lives.
    class Nesting {
    public:
        // The level is counted on construction and released by the destructor, so it is undone on
        // every return path, including a throw from fail.
        explicit Nesting(Parser &parser) : m_parser(parser)
        {
            if (++parser.m_nesting > kMaxNesting)
                parser.fail(QStringLiteral("el filtro tiene más de %1 niveles de paréntesis o NOT").arg(kMaxNesting));
        }
        ~Nesting() { --m_parser.m_nesting; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
    };

    // Lowest precedence: A AND B OR C groups as (A AND B) OR C, and repeated ORs associate to the
    // left.
    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (acceptWord("OR")) {
            countCondition();
            left = std::make_unique<Or>(std::move(left), parseAnd());
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (acceptWord("AND")) {
            countCondition();
            left = std::make_unique<And>(std::move(left), parseNot());
        }
        return left;
    }

    NodePtr parseNot()
    {
        // NOT NOT ... recurses once per word, so each NOT takes a nesting level.
        if (acceptWord("NOT")) {
            const Nesting nesting(*this);
            return std::make_unique<Not>(parseNot());
        }
        return parseTest();
    }

    NodePtr parseTest()
    {
        // Parentheses add no node; they only regroup and hold a nesting level while the inner OR
        // is parsed.
        if (isSymbol("(")) {
            const Nesting nesting(*this);
            ++m_index;
            NodePtr inner = parseOr();
            expectSymbol(")");
            return inner;
        }
        Operand left = parseOperand();
        // IS [NOT] NULL is handled before the NOT LIKE and NOT IN prefix, so its NOT never reaches
        // that path.
        if (acceptWord("IS")) {
            const bool negated = acceptWord("NOT");
            if (!acceptWord("NULL"))
                fail(QStringLiteral("se esperaba NULL"));
            NodePtr test = std::make_unique<IsNull>(std::move(left));
            return negated ? std::make_unique<Not>(std::move(test)) : std::move(test);
        }
        // A NOT at this point must be followed by LIKE or IN.
        const bool negated = acceptWord("NOT");
        if (acceptWord("LIKE")) {
            // The pattern must be a quoted literal, not a field or number, because the Like node
            // compiles it once.
            if (current().kind != Token::Text)
                fail(QStringLiteral("LIKE necesita un texto entre comillas"));
            const QString pattern = current().text;
            ++m_index;
            QChar escape;
            if (acceptWord("ESCAPE")) {
                // ESCAPE takes exactly one character: '' or 'ab' is an error.
                if (current().kind != Token::Text || current().text.size() != 1)
                    fail(QStringLiteral("ESCAPE necesita un carácter entre comillas"));
                escape = current().text.at(0);
                ++m_index;
            }
            NodePtr test = std::make_unique<Like>(std::move(left), pattern, escape);
            return negated ? std::make_unique<Not>(std::move(test)) : std::move(test);
        }
        if (acceptWord("IN")) {
            expectSymbol("(");
            std::vector<Operand> values;
            // The list needs at least one operand; each is converted against the left operand's
            // field, so with a number field [Id] IN ('1', 2) compares numbers only.
            while (true) {
                Operand value = parseOperand();
                convertFor(left, value);
                values.push_back(std::move(value));
                if (!isSymbol(","))
                    break;
                ++m_index;
            }
            expectSymbol(")");
            NodePtr test = std::make_unique<In>(std::move(left), std::move(values));
            return negated ? std::make_unique<Not>(std::move(test)) : std::move(test);
        }
        if (negated)
            fail(QStringLiteral("se esperaba LIKE o IN"));
        // "<>" and "!=" both mean not equal.
        static const QList<QPair<QString, Compare::Op>> operators = {
            {QStringLiteral("="), Compare::Eq},  {QStringLiteral("<>"), Compare::Ne}, {QStringLiteral("!="), Compare::Ne},
            {QStringLiteral("<"), Compare::Lt},  {QStringLiteral(">"), Compare::Gt},  {QStringLiteral("<="), Compare::Le},
            {QStringLiteral(">="), Compare::Ge}};
        for (const auto &[symbol, op] : operators) {
            if (current().kind == Token::Symbol && current().text == symbol) {
                ++m_index;
                Operand right = parseOperand();
                // Converting both ways lets a literal on either side take the field's form; two
                // literals are compared as written and two fields as stored.
                convertFor(left, right);
                convertFor(right, left);
                return std::make_unique<Compare>(op, std::move(left), std::move(right));
            }
        }
        // A Boolean field or TRUE/FALSE alone is a test of its own, so [Paid] AND NOT [Sent] needs
        // no "= TRUE".
        if ((left.kind == Operand::Field && left.type == TFieldType::ftBoolean) || left.kind == Operand::Boolean)
            return std::make_unique<Truth>(std::move(left));
        fail(QStringLiteral("se esperaba un operador de comparación"));
    }

    Operand parseOperand()
    {
        const Token token = current();
        Operand operand;
        bool negative = false;
        // A minus sign is accepted only directly before a number; -[Field] or -'5' is an error.
        if (token.kind == Token::Symbol && token.text == QLatin1String("-")) {
            negative = true;
            ++m_index;
            if (current().kind != Token::Number)
                fail(QStringLiteral("se esperaba un número"));
        }
        const Token &value = current();
        switch (value.kind) {
        case Token::Text:
            operand.kind = Operand::Text;
            operand.literal = value.text;
            operand.spelling = value.text;
            break;
        case Token::Number: {
            operand.kind = Operand::Number;
            operand.spelling = (negative ? QStringLiteral("-") : QString()) + value.text;
            bool ok = false;
            // Without a dot the spelling, sign included, is read as a 64-bit integer, so
            // -9223372036854775808 fits although its digits alone do not.
            if (!value.text.contains(QLatin1Char('.'))) {
                const qlonglong number = operand.spelling.toLongLong(&ok);
                if (!ok)
                    fail(QStringLiteral("el número %1 está fuera del intervalo de un entero").arg(operand.spelling));
                operand.literal = number;
                break;
            }
            // With a dot the digits are read as a double and the sign applied after, so -.5 gives
            // -0.5.
            const double number = value.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("número no válido '%1'").arg(value.text));
            operand.literal = negative ? -number : number;
            break;
        }
        case Token::Word:
            if (value.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                operand.kind = Operand::Null;
                break;
            }
            if (value.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                || value.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                // TRUE and FALSE are literals only when no field has that name; otherwise they
                // name that field.
                if (m_fields.IndexOf(value.text) < 0) {
                    operand.kind = Operand::Boolean;
                    operand.literal = value.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
                    operand.spelling = value.text;
                    break;
                }
            }
            // Any other word is read as a field name, the same as a bracketed name.
            [[fallthrough]];
        case Token::Name: {
            const int index = m_fields.IndexOf(value.text);
            if (index < 0)
                fail(QStringLiteral("campo '%1' no encontrado").arg(value.text));
            operand.kind = Operand::Field;
            operand.field = index;
            // The type is kept so literals can be converted to it and Like can render non-text
            // values.
            operand.type = m_fields.Fields(index)->DataType();
            break;
        }
        default:
            fail(value.kind == Token::End ? QStringLiteral("la expresión está incompleta")
                                          : QStringLiteral("no se esperaba '%1'").arg(value.text));
        }
        // Every branch that does not fail consumes exactly this one value token.
        ++m_index;
        return operand;
    }

    // Gives a literal compared with a field that field's stored form.
    void convertFor(const Operand &field, Operand &literal) const
    {
        // Only a literal facing a field changes; nulls stay null and field-to-field comparisons
        // use stored values as they are.
        if (field.kind != Operand::Field || literal.kind == Operand::Field || literal.kind == Operand::Null)
            return;
        const TFieldType type = field.type;
        const QString name = m_fields.Fields(field.field)->FieldName();
        try {
            if (FieldValue::isNumber(type) && literal.kind == Operand::Text) {
                bool ok = false;
                // Text is read with a dot decimal first; otherwise it goes to fromText as a float,
                // which throws if it does not read. '12.5' becomes 12.5 here.
                const double number = literal.spelling.trimmed().toDouble(&ok);
                literal.literal = ok ? QVariant(number) : FieldValue::fromText(TFieldType::ftFloat, literal.spelling);
            } else if (FieldValue::isDate(type) && literal.kind != Operand::Text) {
                throw FieldValue::unreadable(type, literal.spelling);
            } else if (FieldValue::isText(type) || literal.kind == Operand::Text) {
                literal.literal = FieldValue::fromText(type, literal.spelling);
            } else {
                // Numbers and Booleans facing number or Boolean fields go through the assignment
                // conversion, which throws when it cannot convert.
                literal.literal = FieldValue::fromVariant(type, literal.literal);
            }
        } catch (const DataError &error) {
            // Re-thrown with the whole filter and the field's name so the message shows which
            // comparison failed.
            throw DataError(QStringLiteral("Error en el filtro \"%1\": campo '%2': %3").arg(m_text, name, error.message()));
        }
    }

    QString m_text;
    const TFields &m_fields;
    std::vector<Token> m_tokens;
    // Current token; it may run past the last one, which current() tolerates.
    size_t m_index = 0;
    int m_nesting = 0;
    int m_conditions = 0;
};
}

// The Parser is a temporary: tokens and counters go away after parsing and only the tree remains;
// a DataError leaves no object.
FilterExpression::FilterExpression(const QString &text, const TFields &fields) : m_root(Parser(text, fields).parse()) {}

FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const RecordStore &records, int record) const
{
    // The tree is walked fresh on every call; nothing is kept between records.
    return m_root->test(Row{records, record});
}
