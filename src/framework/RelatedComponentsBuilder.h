#pragma once

#include <QString>
#include <QStringList>

class FieldProperties;
class QTabWidget;
class QWidget;
class TBindSourceDB;
class TDataSource;
class TDataSet;
class TFDQuery;
class TQDBForm;
class TwwLookupComboEdit;

// Builds a record window's controls for the user's field definitions (table "CAMPOS"): one control per
// definition by its "Tipo" and "Valores", placed by its "Propiedades", bound to the edited row through
// the window's BindSourceDBMaster. Components that the window finds again are named "Tabla" + "Campo"
// (and "Q", "CDS", "Img" for the lookup query, the client datasets and the signature picture).
class RelatedComponentsBuilder {
public:
    // The rows a lookup combo offers: a query of the local cache (or a client dataset filled from it),
    // the field stored and the field shown.
    struct Lookup {
        TFDQuery *query = nullptr;
        TBindSourceDB *source = nullptr;
        QString keyField;
        QString shownField;
    };

    // The field definitions of the table in parameter :Tabla, in the order they were created (the row key
    // of a new row sorts before the older ones).
    static const QString DefinitionsSql;

    explicit RelatedComponentsBuilder(TQDBForm &form);

    // Builds the controls of table's definitions; pDSM is the data source of the edited row. A definition
    // that cannot be built leaves nothing behind and is skipped; the others are built, and one message
    // names the skipped ones.
    void build(const QString &table, TDataSource *pDSM);

    // A lookup over the rows of sql: column 0 stored, column 1 shown (column 0 when it is the only one).
    Lookup sqlLookup(const QString &name, const QString &sql);
    // A lookup over a client dataset (name + "CDS") loaded from the packet in column 0 of sql's first row
    // before each drop-down: column 1 stored, column 2 shown (column 1 when there is no column 2; the
    // definition's field campo for both when the statement has only the packet's column).
    Lookup xmlLookup(const QString &name, const QString &sql, const QString &campo);
    // The combo offers the lookup's rows: the shown field width wide (400 when not given), the key hidden.
    static void offer(TwwLookupComboEdit *combo, const Lookup &lookup, const FieldProperties &properties);
    // Throws std::invalid_argument when name is no valid component name or the window has a component so named.
    void checkName(const QString &name) const;
    // The lines of a text, split at CR LF, LF or CR.
    static QStringList lines(const QString &text);

private:
    struct Definition {
        QString tabla;
        QString campo;
        QString tipo;
        QString etiqueta;
        QString valores;
        bool deshabilitado = false;
        QString name() const { return tabla + campo; }
    };

    // Builds and places the control of one definition.
    void buildDefinition(QTabWidget *tabs, const Definition &definition, const FieldProperties &properties);
    QWidget *tabFor(QTabWidget *tabs, const QString &text) const;
    QWidget *buildControl(const Definition &definition, const FieldProperties &properties, QWidget *page);
    QWidget *buildText(const Definition &definition, const FieldProperties &properties, QWidget *page);
    QWidget *buildSubTable(const Definition &definition, QWidget *page);
    QWidget *buildImage(const Definition &definition, QWidget *page);
    QWidget *buildSignature(const Definition &definition, const FieldProperties &properties, QWidget *page);
    void bind(QWidget *control, const QString &field) const;
    void place(const Definition &definition, const FieldProperties &properties, QWidget *control) const;
    TFDQuery *openQuery(const QString &name, const QString &sql);

    TQDBForm &m_form;
    TDataSource *m_master = nullptr;
};
