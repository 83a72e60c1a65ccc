/*
 * Exposes QObjects to scripts through their meta-objects. membersOf builds a lower-case table for
 * each class once and caches it in m_classes. The table holds the properties and public non-signal
 * methods declared below the nearest Qt base class, leaves out the ScriptHidden names, and adds a
 * Name entry for objectName. member, defaultMember and defaultSetter look entries up in that
 * table. read, write, invoke and construct then move values across through meta-calls, converting
 * arguments with toQt or the Argument holders and results back into ScriptValue. Overloads are
 * chosen by argument count and then by fitness score, and failures raise ScriptRuntimeError.
 */
#include "ScriptObjectBinding.h"

#include "ScriptArray.h"
#include "ScriptMessages.h"
#include "ScriptRuntimeError.h"

#include <QDateTime>
#include <QMetaObject>
#include <QSet>
#include <QStringList>

#include <array>

#include <queue>

namespace {

// Qt's own classes are named Q followed by a capital; the application's classes never are.
bool isQtClass(const QMetaObject *meta)
{
    const char *name = meta->className();
    // Looks at the first two characters only: 'QWidget' matches, while 'Qlist' and 'MainForm' do
    // not.
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

// The nearest ancestor (or the class itself) that is one of Qt's classes: its members are Qt's.
const QMetaObject *qtBase(const QMetaObject *meta)
{
    // Walks from the class itself up through superClass(): for a form derived from QWidget the
    // result is QWidget's meta-object, and the result is null when no class in the chain matches.
    for (const QMetaObject *m = meta; m; m = m->superClass())
        if (isQtClass(m))
            return m;
    return nullptr;
}

// Gathers every name listed in ScriptHidden class info entries, trimmed and lower-cased, so "Open,
// Close" gives {"open", "close"} and empty pieces are dropped.
QSet<QString> hiddenMembers(const QMetaObject *meta)
{
    QSet<QString> hidden;
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        if (qstrcmp(info.name(), "ScriptHidden") != 0)
            continue;
        for (const QString &name : QString::fromLatin1(info.value()).split(QLatin1Char(','), Qt::SkipEmptyParts))
            hidden.insert(name.trimmed().toLower());
    }
    return hidden;
}

} // namespace

// Returns the cached table when this meta-object was seen before and otherwise builds it once.
// References stay valid because each table is held by a unique_ptr that is never erased, and byKey
// is not changed after it is stored.
const ScriptObjectBinding::Members &ScriptObjectBinding::membersOf(const QMetaObject *meta)
{
    auto it = m_classes.find(meta);
    if (it != m_classes.end())
        return *it->second;
    auto members = std::make_unique<Members>();
    const QSet<QString> hidden = hiddenMembers(meta);
    // "*" hides every property and method, leaving at most Name and whatever defaultKey names.
    const bool allHidden = hidden.contains(QStringLiteral("*"));
    const QMetaObject *base = qtBase(meta);
    // Indexes below these belong to the Qt base class and its ancestors, which stay invisible; a
    // class with no Qt ancestor exposes everything from index 0.
    const int firstProperty = base ? base->propertyCount() : 0;
    const int firstMethod = base ? base->methodCount() : 0;
    for (int i = firstProperty; i < meta->propertyCount() && !allHidden; ++i) {
        const QMetaProperty property = meta->property(i);
        const QString key = QString::fromLatin1(property.name()).toLower();
        if (!hidden.contains(key))
            members->byKey[key] = Member{i, property.metaType().id(), {}};
    }
    for (int i = firstMethod; i < meta->methodCount() && !allHidden; ++i) {
        const QMetaMethod method = meta->method(i);
        // Private and protected methods and all signals are skipped, leaving public slots and
        // Q_INVOKABLE methods.
        if (method.access() != QMetaMethod::Public || method.methodType() == QMetaMethod::Signal)
            continue;
        const QString key = QString::fromLatin1(method.name()).toLower();
        if (hidden.contains(key))
            continue;
        // operator[] creates an empty Member with property -1 on first sight, so the overloads of
        // one name collect in a single entry.
        Member &m = members->byKey[key];
        // A property wins over a method with the same lower-case name: with a property count and a
        // slot Count(), only the property is visible.
        if (m.property >= 0)
            continue;
        Method overload{method, i, method.returnMetaType(), {}};
        for (int p = 0; p < method.parameterCount(); ++p)
            overload.parameters.push_back(method.parameterMetaType(p));
        m.methods.push_back(std::move(overload));
    }
    // objectName belongs to QObject, below firstProperty, so the loops never add it; Name is added
    // for it unless the class has or hides its own name member.
    if (!members->byKey.contains(QStringLiteral("name")) && !hidden.contains(QStringLiteral("name")))
        members->byKey.insert(QStringLiteral("name"), Member{meta->indexOfProperty("objectName"), QMetaType::QString, {}});
    const int defaultIndex = meta->indexOfClassInfo("DefaultProperty");
    // The value is lower-cased to match the keys: DefaultProperty "Items" gives defaultKey
    // "items".
    if (defaultIndex >= 0)
        members->defaultKey = QString::fromLatin1(meta->classInfo(defaultIndex).value()).toLower();
    it = m_classes.emplace(meta, std::move(members)).first;
    return *it->second;
}

const ScriptObjectBinding::Member *ScriptObjectBinding::member(const QMetaObject *meta, const QString &key)
{
    const Members &members = membersOf(meta);
    const auto found = members.byKey.constFind(key);
    // The pointer points into the cached hash and stays valid for as long as this binding lives.
    return found == members.byKey.constEnd() ? nullptr : &found.value();
}

const ScriptObjectBinding::Member *ScriptObjectBinding::defaultMember(const QMetaObject *meta)
{
    const QString key = membersOf(meta).defaultKey;
    return key.isEmpty() ? nullptr : member(meta, key);
}

const ScriptObjectBinding::Member *ScriptObjectBinding::defaultSetter(const QMetaObject *meta)
{
    const QString key = membersOf(meta).defaultKey;
    // The setter is the set-prefixed key: default key "items" looks up "setitems", the lower-cased
    // key of a setItems method.
    return key.isEmpty() ? nullptr : member(meta, QStringLiteral("set") + key);
}

bool ScriptObjectBinding::takes(const Member &member, int count)
{
    // Matches by count only; argument types are weighed later by fitness in invoke.
    for (const Method &method : member.methods)
        if (int(method.parameters.size()) == count)
            return true;
    return false;
}

ScriptValue ScriptObjectBinding::call(QObject *object, const Member &member, const QList<ScriptValue> &args) const
{
    // A property ignores args and is simply read; otherwise the method overloads are tried.
    if (member.property >= 0)
        return read(object, member);
    return invoke(object, member, args);
}

namespace {

// A property read straight into a value of its own type, without a QVariant in between.
template <typename T>
ScriptValue readAs(QObject *object, int property)
{
    T value{};
    int status = -1;
    // For ReadProperty the meta-call writes the value through argv[0]; the third slot is a status
    // word that Qt may set.
    void *argv[] = {&value, nullptr, &status};
    QMetaObject::metacall(object, QMetaObject::ReadProperty, property, argv);
    return ScriptValue(value);
}

} // namespace

ScriptValue ScriptObjectBinding::read(QObject *object, const Member &member) const
{
    switch (member.propertyType) {
    case QMetaType::Bool: return readAs<bool>(object, member.property);
    case QMetaType::Int: return readAs<int>(object, member.property);
    case QMetaType::LongLong: return readAs<qint64>(object, member.property);
    case QMetaType::Double: return readAs<double>(object, member.property);
    case QMetaType::QString: return readAs<QString>(object, member.property);
    default: return ScriptValue::fromVariant(object->metaObject()->property(member.property).read(object));
    }
}

void ScriptObjectBinding::write(QObject *object, const Member &member, const ScriptValue &value) const
{
    const QMetaProperty property = object->metaObject()->property(member.property);
    if (!property.isWritable())
        throw ScriptRuntimeError(ScriptMessages::tr("Property '%1' is read-only").arg(QLatin1String(property.name())));
    // A property declared as QVariant receives the value's own variant; any other type is
    // converted to its exact meta-type by toQt, which may raise ScriptRuntimeError before anything
    // is written.
    const QVariant converted = property.metaType().id() == QMetaType::QVariant ? value.toVariant() : toQt(value, property.metaType());
    if (!property.write(object, converted))
        throw ScriptRuntimeError(ScriptMessages::tr("Property '%1' could not be set").arg(QLatin1String(property.name())));
}

// Scores one overload against args: 2 for each argument whose script type suits the parameter, 1
// for a QVariant parameter that takes anything, and 0 otherwise. Example: (Integer, Text) scores 4
// against (int, QString), 3 against (int, QVariant) and 2 against (QString, QString). Needs as
// many parameters as args, which invoke ensures.
int ScriptObjectBinding::fitness(const Method &method, const QList<ScriptValue> &args)
{
    int score = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QMetaType type = method.parameters[size_t(i)];
        const ScriptValue &arg = args[i];
        switch (type.id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            score += arg.type() == ScriptValue::Type::Integer ? 2 : 0;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            score += arg.isNumber() ? 2 : 0;
            break;
        case QMetaType::Bool: score += arg.type() == ScriptValue::Type::Boolean ? 2 : 0; break;
        case QMetaType::QString: score += arg.isText() ? 2 : 0; break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: score += arg.type() == ScriptValue::Type::DateTime ? 2 : 0; break;
        case QMetaType::QVariant: score += 1; break;
        default:
            if (type.flags().testFlag(QMetaType::PointerToQObject))
                score += arg.type() == ScriptValue::Type::Object ? 2 : 0;
            break;
        }
    }
    return score;
}

namespace {

// Storage for one argument of a meta-call: the common types without a QVariant.
class Argument {
public:
    // The union members are left unconstructed and m_kind stays None, so until set runs the
    // destructor destroys nothing.
    Argument() {}
    ~Argument()
    {
        // Only a QString or QVariant placement-constructed by set needs its destructor; the scalar
        // members need none.
        if (m_kind == Kind::Text)
            m_text.~QString();
        else if (m_kind == Kind::Variant)
            m_variant.~QVariant();
    }
    Argument(const Argument &) = delete;
    Argument &operator=(const Argument &) = delete;

    // Stores the value converted for the parameter type and returns the address the meta-call
    // expects in argv. For types without a fast path, the variant holds the converted value and
    // data() points into it, so the callee sees its raw type rather than a QVariant. Meant to be
    // called once per holder.
    void *set(const ScriptValue &value, QMetaType type)
    {
        switch (type.id()) {
        case QMetaType::Int: m_kind = Kind::Int; m_int = int(value.toInt()); return &m_int;
        case QMetaType::LongLong: m_kind = Kind::Long; m_long = value.toInt(); return &m_long;
        case QMetaType::Double: m_kind = Kind::Double; m_double = value.toFloat(); return &m_double;
        case QMetaType::Bool: m_kind = Kind::Bool; m_bool = value.toBool(); return &m_bool;
        case QMetaType::QString:
            new (&m_text) QString(value.toText());
            m_kind = Kind::Text;
            return &m_text;
        // A QVariant parameter gets the address of the variant itself, because the callee's
        // parameter is a QVariant.
        case QMetaType::QVariant:
            new (&m_variant) QVariant(value.toVariant());
            m_kind = Kind::Variant;
            return &m_variant;
        default:
            new (&m_variant) QVariant(ScriptObjectBinding::toQt(value, type));
            m_kind = Kind::Variant;
            return m_variant.data();
        }
    }

private:
    // m_kind records which union member is live so that the destructor knows what to destroy.
    enum class Kind { None, Int, Long, Double, Bool, Text, Variant };
    Kind m_kind = Kind::None;
    union {
        int m_int;
        qint64 m_long;
        double m_double;
        bool m_bool;
        QString m_text;
        QVariant m_variant;
    };
};

} // namespace

// Chooses an overload, fills argv[1..] through Argument holders and reserves argv[0] for the
// result, typed by the overload's return type.
ScriptValue ScriptObjectBinding::invoke(QObject *object, const Member &member, const QList<ScriptValue> &args) const
{
    const Method *chosen = nullptr;
    // With one overload only the count is checked. With several, the highest fitness wins and ties
    // keep the earliest overload, because the test is strictly greater.
    if (member.methods.size() == 1) {
        if (qsizetype(member.methods.front().parameters.size()) == args.size())
            chosen = &member.methods.front();
    } else {
        int best = -1;
        for (const Method &method : member.methods) {
            if (qsizetype(method.parameters.size()) != args.size())
                continue;
            const int score = fitness(method, args);
            if (score > best) {
                best = score;
                chosen = &method;
            }
        }
    }
    // No overload takes args.size() parameters; the message names the method through its first
    // overload.
    if (!chosen)
        throw ScriptRuntimeError(ScriptMessages::tr("Method '%1' does not take %2 argument(s)")
                                     .arg(QLatin1String(member.methods.front().meta.name()))
                                     .arg(args.size()));
    // A meta-method takes at most ten arguments.
    constexpr int kMaxArgs = 10;
    // The fixed holders array has room for ten arguments, so more are refused before any is
    // converted.
    if (args.size() > kMaxArgs)
        throw ScriptRuntimeError(ScriptMessages::tr("Too many arguments"));
    Argument holders[kMaxArgs];
    // argv[0] stays null for a void result; argv[i + 1] carries the i-th argument.
    void *argv[kMaxArgs + 1] = {};
    for (int i = 0; i < args.size(); ++i)
        argv[i + 1] = holders[i].set(args[i], chosen->parameters[size_t(i)]);
    const QMetaType returnType = chosen->result;
    const int returnId = returnType.isValid() ? returnType.id() : int(QMetaType::Void);
    auto call = [&] {
        // QMetaObject::metacall returns a negative value once the object has handled the call;
        // zero or more means that nothing answered, which becomes a ScriptRuntimeError.
        if (QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, chosen->index, argv) >= 0)
            throw ScriptRuntimeError(ScriptMessages::tr("Method '%1' could not be called").arg(QLatin1String(chosen->meta.name())));
    };
    switch (returnId) {
    case QMetaType::Void:
        call();
        return ScriptValue();
    case QMetaType::Bool: {
        bool result = false;
        argv[0] = &result;
        call();
        return ScriptValue(result);
    }
    case QMetaType::Int: {
        int result = 0;
        argv[0] = &result;
        call();
        return ScriptValue(result);
    }
    case QMetaType::Double: {
        double result = 0;
        argv[0] = &result;
        call();
        return ScriptValue(result);
    }
    case QMetaType::QString: {
        QString result;
        argv[0] = &result;
        call();
        // The returned text is checked against the script text length limit before it is wrapped.
        ScriptValue::checkTextLength(result.size());
        return ScriptValue(std::move(result));
    }
    default:
        break;
    }
    // Any QObject pointer type is received in a plain QObject* slot, since the callee writes only
    // the pointer.
    if (returnType.flags().testFlag(QMetaType::PointerToQObject)) {
        QObject *result = nullptr;
        argv[0] = &result;
        call();
        return ScriptValue(result);
    }
    // For all other types, a default-constructed QVariant of the return type receives the result
    // in place through data(); a QVariant result is written into the variant object itself
    // instead.
    QVariant result = returnId == QMetaType::QVariant ? QVariant() : QVariant(returnType);
    argv[0] = returnId == QMetaType::QVariant ? static_cast<void *>(&result) : result.data();
    call();
    return ScriptValue::fromVariant(result);
}

// Tries each Q_INVOKABLE constructor whose parameter count matches, in declaration order, and
// returns the first object one of them creates.
QObject *ScriptObjectBinding::construct(const QMetaObject *meta, const QList<ScriptValue> &args) const
{
    for (int c = 0; c < meta->constructorCount(); ++c) {
        const QMetaMethod constructor = meta->constructor(c);
        if (constructor.parameterCount() != args.size())
            continue;
        std::vector<QVariant> holders(size_t(args.size()));
        std::vector<void *> argv(size_t(args.size()) + 1, nullptr);
        QObject *created = nullptr;
        argv[0] = &created;
        for (int i = 0; i < args.size(); ++i) {
            const QMetaType type = constructor.parameterMetaType(i);
            // A QVariant parameter needs a holder that contains a QVariant so that data() points
            // at one; fromValue wraps the script's variant one level for that.
            holders[size_t(i)] = type.id() == QMetaType::QVariant ? QVariant::fromValue(args[i].toVariant()) : toQt(args[i], type);
            argv[size_t(i) + 1] = holders[size_t(i)].data();
        }
        // CreateInstance writes the new object through argv[0] into created; a null result moves
        // on to the next constructor.
        meta->static_metacall(QMetaObject::CreateInstance, c, argv.data());
        if (!created)
            continue;
        // Windows run their creation event once constructed, as the dialect's constructors do.
        if (meta->indexOfMethod("AfterConstruction()") >= 0) {
            try {
                // DirectConnection runs AfterConstruction synchronously on this thread, so
                // anything it throws reaches the catch, which deletes the new object before
                // passing the exception on.
                QMetaObject::invokeMethod(created, "AfterConstruction", Qt::DirectConnection);
            } catch (...) {
                delete created;
                throw;
            }
        }
        return created;
    }
    // Reached when no constructor has a matching count or every matching one produced null.
    throw ScriptRuntimeError(ScriptMessages::tr("Class '%1' has no constructor with %2 argument(s)")
                                 .arg(QLatin1String(meta->className()))
                                 .arg(args.size()));
}

// Searches breadth-first, checking all children before any grandchild, so a same-named direct
// child wins over a deeper match; the object itself is never compared, and null is returned when
// nothing matches.
QObject *ScriptObjectBinding::findChild(QObject *object, const QString &name)
{
    std::queue<QObject *> pending;
    pending.push(object);
    while (!pending.empty()) {
        const QObject *parent = pending.front();
        pending.pop();
        for (QObject *child : parent->children()) {
            if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return child;
            pending.push(child);
        }
    }
    return nullptr;
}

// Integer targets narrow the script integer with plain casts, so out-of-range values wrap: 70000
// passed as ushort gives 4464.
QVariant ScriptObjectBinding::toQt(const ScriptValue &value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int: return QVariant(int(value.toInt()));
    case QMetaType::UInt: return QVariant(uint(value.toInt()));
    case QMetaType::LongLong: return QVariant(qlonglong(value.toInt()));
    case QMetaType::ULongLong: return QVariant(qulonglong(value.toInt()));
    case QMetaType::Long: return QVariant::fromValue(long(value.toInt()));
    case QMetaType::ULong: return QVariant::fromValue(ulong(value.toInt()));
    case QMetaType::Short: return QVariant::fromValue(short(value.toInt()));
    case QMetaType::UShort: return QVariant::fromValue(ushort(value.toInt()));
    case QMetaType::Double: return QVariant(value.toFloat());
    case QMetaType::Float: return QVariant(float(value.toFloat()));
    case QMetaType::Bool: return QVariant(value.toBool());
    case QMetaType::QString: return QVariant(value.toText());
    case QMetaType::QByteArray: return QVariant(value.toText().toUtf8());
    case QMetaType::QChar: {
        const QString text = value.toText();
        // A QChar takes the first character of the text, and empty text gives a null QChar.
        return QVariant(text.isEmpty() ? QChar() : text.at(0));
    }
    case QMetaType::QDateTime: return QVariant(value.toDateTime());
    case QMetaType::QDate: return QVariant(value.toDateTime().date());
    case QMetaType::QTime: return QVariant(value.toDateTime().time());
    case QMetaType::QVariant: return value.toVariant();
    case QMetaType::QStringList: {
        QStringList list;
        for (const ScriptValue &item : value.toList())
            list.append(item.toText());
        return QVariant(list);
    }
    case QMetaType::QVariantList: return QVariant(value.toVariant().toList());
    default:
        break;
    }
    // An enum or QFlags type takes one number or an array whose items are OR-ed together, so [1,
    // 4] gives 5; only int-sized types are built here, and others fall through to the general
    // conversion below.
    if (type.flags().testFlag(QMetaType::IsEnumeration) || QByteArray(type.name()).startsWith("QFlags<")) {
        // An enumeration or a set of flags: a number, or a set of numbers ("[loCaseInsensitive]", "[]").
        int bits = 0;
        if (const ScriptArray *set = value.toArray()) {
            for (const ScriptValue &item : set->items())
                bits |= int(item.toInt());
        } else {
            bits = int(value.toInt());
        }
        if (type.sizeOf() == sizeof(int))
            return QVariant(type, &bits);
    }
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        QObject *object = value.toObject();
        // A null object always passes, as does any object when the type has no meta-object;
        // otherwise the object must inherit the parameter's class.
        if (object && type.metaObject() && !object->metaObject()->inherits(type.metaObject()))
            throw ScriptRuntimeError(ScriptMessages::tr("An object of class %1 is not a %2")
                                         .arg(QLatin1String(object->metaObject()->className()), QLatin1String(type.metaObject()->className())));
        return QVariant(type, &object);
    }
    // The general conversion is QVariant::convert; when it fails, the error names both the script
    // type and the Qt type.
    QVariant converted = value.toVariant();
    if (converted.convert(type))
        return converted;
    throw ScriptRuntimeError(ScriptMessages::tr("Cannot convert %1 to %2").arg(ScriptValue::typeName(value.type()), QLatin1String(type.name())));
}
