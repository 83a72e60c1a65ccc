#pragma once

#include "CloudWriteResult.h"
#include "TKeyDownSource.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QVariant>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TBindSourceDB;
class TColorComboBox;
class TDataSet;
class TFDQuery;
class TField;
class TFormHTML;
class TMemo;
class TQFormHelpers;
class TwwCheckbox;
class TwwComboEdit;
class TwwDataGrid;
class TwwEdit;

// The modal window "Configuración general". Its settings controls change the data module's settings row
// (Configuracion), which the caller has put into edit state and writes, posts or cancels after the window
// closed. The default mail body is edited as text or, when it is HTML, in the mail editor's editing part.
// The user's own fields (table "CAMPOS") are written at once, definition by definition: an added field
// changes the user's cloud schema row, the cloud's definition rows and the local table, all or nothing.
class TFormConfiguracion : public QDialog, public TKeyDownSource {
    Q_OBJECT
public:
    explicit TFormConfiguracion(QWidget *owner = nullptr);
    ~TFormConfiguracion() override;

    // The settings column that the embedded mail editor edits.
    QString TagString;

    QTabWidget *TabControl;
    TBindSourceDB *BindSourceDBConfiguracion;
    // "Sistema": the controls bound to a settings column are named "DBEdit", "DBComboEdit" or
    // "DBCheckBox" followed by the column's name.
    TwwEdit *DBEditSMTPPassword;
    TMemo *MemoFuentesPDF;
    QCheckBox *CheckBoxDeleteCache;
    // "Firma de correo".
    QRadioButton *cxRadioButtonHTML;
    QRadioButton *cxRadioButtonText;
    QTabWidget *PageControlEmail;
    QWidget *cxTabSheetEstandar;
    QWidget *PanelHTML;
    TMemo *cxDBMemoEstandar;
    // "Apariencia".
    QLabel *DBImageCabecera;
    QLabel *DBImageFondo;
    QPushButton *cxButton2;   // "Cambiar" the background
    QPushButton *cxButton3;   // "Eliminar" the background
    QPushButton *cxButton4;   // "Cambiar" the logo
    QPushButton *cxButton5;   // "Eliminar" the logo
    TColorComboBox *cxDBColorComboBoxA;
    TColorComboBox *cxDBColorComboBoxB;
    TColorComboBox *ComboColorBoxFuente;
    TwwCheckbox *CheckBoxNegrita;
    QLabel *LabelInfo;
    // "Campos adicionales".
    TFDQuery *QueryCampos = nullptr;
    TBindSourceDB *BindSourceDBCampos;
    TQFormHelpers *Helpers;
    TwwDataGrid *wwDataGridCampos;
    TMemo *MemoValores;
    TMemo *MemoPropiedades;

    QPushButton *ButtonAceptar;
    QPushButton *ButtonCancel;

    // The embedded mail editor; null until the body is first edited as HTML.
    TFormHTML *FormHTMLEditor() const { return m_editor; }

    // The settings row in the cache changed (a pull that outlasted the opening): the window takes what
    // another device changed and the user did not, and keeps the row's version when both changed a setting.
    void takePulledSettings();

    void FormKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);

public slots:
    void PageControlEmailChange();
    void cxRadioButtonHTMLClick();
    void cxRadioButtonTextClick();
    void ButtonAceptarClick();
    void ComboColorBoxFuenteChange();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();
    void QueryCamposBeforeInsert(TDataSet *DataSet);
    void QueryCamposBeforeEdit(TDataSet *DataSet);
    void QueryCamposBeforePost(TDataSet *DataSet);
    void QueryCamposAfterPost(TDataSet *DataSet);
    void QueryCamposAfterCancel(TDataSet *DataSet);
    void QueryCamposBeforeDelete(TDataSet *DataSet);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildSistema();
    QWidget *buildFirma();
    QWidget *buildApariencia();
    QWidget *buildCampos();
    void FormCreate();
    TField *setting(const QString &column) const;
    // The colour combos by the settings column they show.
    QList<QPair<QString, TColorComboBox *>> colourCombos() const;
    static QColor shownColour(const QVariant &stored);
    void showTakenSetting(const QString &column);
    // The definitions from the cache; again once a pull changed them and none is being written.
    void readDefinitions();
    void showPulledDefinitions();
    // The header-font preview lies on the header's gradient colours.
    void showHeaderColours();
    // Shows a settings picture scaled into its image; an empty column shows none.
    void showPicture(const QString &column, QLabel *image);
    void changePicture(const QString &column, QLabel *image);
    void removePicture(const QString &column, QLabel *image);
    // Browsing: row selection; editing: cell editing, and "Tabla", "Campo" and "Tipo" too when keyColumns.
    void setDefinitionEditing(bool editing, bool keyColumns);
    QString definitionText(const char *column) const;
    QStringList columnsOf(const QString &tabla) const;
    // Writes the definition being edited with that operation; a failure to reach the cloud is told in the result.
    CloudWriteResult writeDefinition(const QString &operation);
    // What the user is told of a definition write that did not happen; empty when it was written.
    static QString definitionFailure(const CloudWriteResult &result);
    // Writes the change of the definition being edited; the failure told to the user, empty when written.
    // Throws EAbort after telling the user when another device changed the definition meanwhile.
    QString changeDefinition(const QString &campo);
    // A column campo of that word in the user's cloud schema that no definition explains and the template's
    // table lacks: an earlier addition of this very field whose answer was lost, which adding completes.
    bool leftByEarlierAddition(const QString &tabla, const QString &campo, const QString &word) const;
    // A definition of campo (any case) in the cloud, other than the one being inserted: another device's,
    // made since this window read the definitions.
    bool definedElsewhere(const QString &tabla, const QString &campo) const;
    // Declared type of a local column; empty when the table has none of that name.
    QString localColumnType(const QString &tabla, const QString &campo) const;
    // Adds the field being inserted: the cloud schema, the cloud definition row and the local column, or
    // none of them; when the cloud's answer is lost, adding it again completes it without doubling
    // anything. Throws EAbort after telling the user what failed.
    void addField(const QString &tabla, const QString &campo, const QString &word);
    // The definition being inserted, written over the row an earlier try left under its key (earlier): not
    // known when that fails, since the earlier row stays.
    CloudWriteResult replaceEarlierDefinition(const CloudRow &earlier);

    QPointer<TFormHTML> m_editor;
    QString m_editorShown;               // the editor's HTML as the window last gave it the body
    QHash<QString, QVariant> m_shownRow; // the settings row as the window showed it, by column
    QStringList m_tables;
    QString m_alteredTable;   // the table that the post being finished gave a column
};
