/*
 * A settings dialog that edits the single configuration row of DataModuleMain->Configuracion and
 * the definitions of added fields held in QueryCampos. The constructor builds four tabs whose
 * controls bind by column name to BindSourceDBConfiguracion or BindSourceDBCampos. FormCreate then
 * fills the unbound controls (pictures, colour combos, bold box) and snapshots the row into
 * m_shownRow; takePulledSettings uses that snapshot to merge rows pulled from another device
 * without overwriting local edits. The email body switches between a plain memo and an embedded
 * HTML editor (m_editor), and the editor's text is written back on tab change and on Aceptar.
 * Adding, changing or removing a definition runs through QueryCampos's Before/After handlers,
 * which alter the cloud schema, write the definition row and, for additions, the local column, and
 * stop the operation by throwing through refuse.
 */
#include "UnitFormConfiguracion.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudRowWriter.h"
#include "CloudValueConverter.h"
#include "ComponentName.h"
#include "DataEntryKeys.h"
#include "EAbort.h"
#include "FieldDefinitionCheck.h"
#include "SchemaColumnType.h"
#include "StoreLimits.h"
#include "SyncStateTable.h"
#include "TBindSourceDB.h"
#include "TColorComboBox.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TField.h"
#include "TFieldLink.h"
#include "TMemo.h"
#include "TToolBar.h"
#include "TableFilter.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"
#include "UnitDataModuleMain.h"
#include "UnitFormHTML.h"
#include "UnitQFormHelpers.h"
#include "WindowPlacement.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {
// The settings column that holds the signature body; the memo binding, the HTML editor write-back
// and the pull merge all refer to it.
const QString BodyColumn = QStringLiteral("EmailCuerpo");
// File-dialog filter entries separated by ";;", so the dialog offers each one separately.
const QString PictureFilter = QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;PNG (*.png)");
// The fixed size of both picture labels, and the box each picture is scaled into with its aspect
// ratio kept.
const QSize PictureSize(260, 90);
// The identity of a definition: setDefinitionEditing leaves these columns writable only while a
// new definition is being inserted, so an existing definition can never change its table, field or
// type.
const QStringList KeyColumns = {QStringLiteral("Tabla"), QStringLiteral("Campo"), QStringLiteral("Tipo")};
// How often the window looks again whether it can show rows pulled meanwhile.
constexpr int PulledRowsRetryMs = 200;

// A control bound to a settings column, named prefix + column.
template <typename T>
T *bound(const QString &prefix, const QString &column, TDataSource *source)
{
    // The object name is prefix + column, so "DBEdit" + "Nombre" gives "DBEditNombre". With an
    // empty prefix the name is just the column, and callers that want another name set it
    // afterwards.
    auto *control = named(new T, prefix + column);
    control->setDataSource(source);
    control->setDataField(column);
    return control;
}

QFormLayout *formLayout(QWidget *parent)
{
    auto *form = new QFormLayout(parent);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

QGroupBox *group(const QString &title, const char *name)
{
    return named(new QGroupBox(title), name);
}

// The picture made smaller until its file takes at most maxBytes: JPEG, or PNG when it has transparency.
QByteArray shrinkPicture(const QByteArray &picture, qsizetype maxBytes)
{
    // The format is chosen once from the original: pictures with alpha stay PNG so the
    // transparency survives, and the rest are encoded as JPEG at quality 85. Each pass re-encodes
    // the current image and returns as soon as the result fits. The loop also stops at 1×1, when
    // the image cannot get any smaller.
    QImage image = QImage::fromData(picture);
    const bool transparent = image.hasAlphaChannel();
    for (;;) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, transparent ? "PNG" : "JPG", transparent ? -1 : 85);
        if (encoded.size() <= maxBytes || (image.width() == 1 && image.height() == 1))
            return encoded;
        // The size of a picture's file goes about with its area.
        const double factor = std::sqrt(double(maxBytes) / double(encoded.size())) * 0.95;
        // Example: a 1000×500 JPEG that encodes to 131072 bytes, with a limit of 65536, gives a
        // factor of √0.5 × 0.95 ≈ 0.672, so the next pass tries at most 671×335. The 0.95 aims
        // just under the limit rather than at it. qMax keeps each side at least 1.
        image = image.scaled(qMax(1, int(image.width() * factor)), qMax(1, int(image.height() * factor)),
                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
}

// Runs a cloud write; empty when the cloud accepted it, otherwise why it did not.
QString cloudFailure(const std::function<bool()> &write)
{
    // A false return becomes a fixed reason, and a std::exception becomes its what() text.
    // Exceptions of any other type are not caught here and reach the caller.
    try {
        return write() ? QString() : QStringLiteral("la nube no lo aceptó");
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// The stored form of a shown colour (AARRGGBB): red in the lowest byte, blue in the third, the top byte 0.
quint32 storedColor(const QColor &color)
{
    // Alpha is dropped. Example: QColor(0x12, 0x34, 0x56) is stored as 0x00563412.
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

// Shows the message and then leaves by throwing EAbort, so nothing after a call to refuse runs.
// The dataset handlers and addField use it to stop the post or delete in progress.
[[noreturn]] void refuse(const QString &message, TDataModuleMain::MessageKind kind = TDataModuleMain::mkError)
{
    DataModuleMain->ShowMessage(message, kind);
    throw EAbort();
}
}

// The bind source must exist before the tab builders bind controls to it. FormCreate runs last,
// once every control it fills exists.
TFormConfiguracion::TFormConfiguracion(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfiguracion"));
    setWindowTitle(QStringLiteral("Configuración general"));
    resize(900, 589);
    // Keys first go through FormKeyDown and so to DataEntryKeys.
    OnKeyDown = [this](QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift) {
        FormKeyDown(Sender, Key, KeyChar, Shift);
    };
    // Wraps DataModuleMain->Configuracion. The Sistema, Firma and Apariencia tabs all bind to it,
    // so it is created before any tab is built.
    BindSourceDBConfiguracion = named(new TBindSourceDB(this), QStringLiteral("BindSourceDBConfiguracion"));
    BindSourceDBConfiguracion->setDataSet(DataModuleMain->Configuracion);

    TabControl = named(new QTabWidget, QStringLiteral("TabControl"));
    // buildCampos also creates QueryCampos, its handlers and the definitions grid, which
    // FormCreate needs.
    TabControl->addTab(buildSistema(), QStringLiteral("Sistema"));
    TabControl->addTab(buildFirma(), QStringLiteral("Firma de correo"));
    TabControl->addTab(buildApariencia(), QStringLiteral("Apariencia"));
    TabControl->addTab(buildCampos(), QStringLiteral("Campos adicionales"));

    ButtonAceptar = named(new QPushButton(QStringLiteral("Aceptar")), QStringLiteral("ButtonAceptar"));
    ButtonCancel = named(new QPushButton(QStringLiteral("Cancelar")), QStringLiteral("ButtonCancel"));
    // Enter moves between the controls; it never closes the window.
    for (QPushButton *button : {ButtonAceptar, ButtonCancel})
        button->setAutoDefault(false);
    connect(ButtonAceptar, &QPushButton::clicked, this, &TFormConfiguracion::ButtonAceptarClick);
    // Cancelar only rejects the dialog. It skips what Aceptar does: posting edits, writing the
    // editor HTML and storing the colours.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonAceptar);
    buttons->addWidget(ButtonCancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(TabControl, 1);
    column->addLayout(buttons);
    CenterOnScreen(this);
    FormCreate();
}

TFormConfiguracion::~TFormConfiguracion()
{
    // The editor part lives in this window: it goes back to its editor, which is freed with it.
    if (m_editor) {
        m_editor->PanelContainer->setParent(m_editor);
        delete m_editor;
    }
    // The controls go before the datasets and sources they are bound to.
    delete TabControl;
}

// Every control here is bound to a Configuracion column through the shared source and is named
// "DBEdit", "DBComboEdit" or "DBCheckBox" followed by the column name.
QWidget *TFormConfiguracion::buildSistema()
{
    TDataSource *source = BindSourceDBConfiguracion;
    const QString edit = QStringLiteral("DBEdit");

    QGroupBox *account = group(QStringLiteral("Nombre identificativo de la cuenta"), "GroupBoxNombre");
    formLayout(account)->addRow(QStringLiteral("Nombre:"), bound<TwwEdit>(edit, QStringLiteral("Nombre"), source));

    QGroupBox *language = group(QStringLiteral("Idioma"), "GroupBoxIdioma");
    auto *idioma = bound<TwwComboEdit>(QStringLiteral("DBComboEdit"), QStringLiteral("Idioma"), source);
    idioma->setItems({QStringLiteral("Español"), QStringLiteral("English"), QStringLiteral("Català"),
                      QStringLiteral("Deutsch"), QStringLiteral("Français"), QStringLiteral("中文"),
                      QStringLiteral("日本語")});
    // The language is shown but cannot be changed from this window.
    idioma->setEnabled(false);
    formLayout(language)->addRow(QStringLiteral("Idioma:"), idioma);

    QGroupBox *decimals = group(QStringLiteral("Decimales"), "GroupBoxDecimales");
    QFormLayout *decimalRows = formLayout(decimals);
    decimalRows->addRow(QStringLiteral("Moneda:"), bound<TwwEdit>(edit, QStringLiteral("DecimalesMoneda"), source));
    decimalRows->addRow(QStringLiteral("Total moneda:"),
                        bound<TwwEdit>(edit, QStringLiteral("DecimalesTotalMoneda"), source));

    QGroupBox *pdf = group(QStringLiteral("Opciones PDF"), "GroupBoxPDF");
    MemoFuentesPDF = named(new TMemo, QStringLiteral("MemoFuentesPDF"));
    formLayout(pdf)->addRow(QStringLiteral("Excluir fuentes:"), MemoFuentesPDF);
    pdf->hide();

    QGroupBox *database = group(QStringLiteral("Base de datos"), "GroupBoxBaseDatos");
    CheckBoxDeleteCache = named(new QCheckBox(QStringLiteral("Borrar datos en caché")), QStringLiteral("CheckBoxDeleteCache"));
    (new QVBoxLayout(database))->addWidget(CheckBoxDeleteCache);

    QGroupBox *mail = group(QStringLiteral("Configuración email"), "GroupBoxEmail");
    QFormLayout *mailRows = formLayout(mail);
    mailRows->addRow(QStringLiteral("Su nombre:"), bound<TwwEdit>(edit, QStringLiteral("SMTPNombre"), source));
    mailRows->addRow(QStringLiteral("Dirección de correo:"), bound<TwwEdit>(edit, QStringLiteral("SMTPEmail"), source));
    auto *server = new QHBoxLayout;
    server->addWidget(bound<TwwEdit>(edit, QStringLiteral("SMTPServidor"), source), 1);
    auto *port = bound<TwwEdit>(edit, QStringLiteral("SMTPPuerto"), source);
    port->setFixedWidth(60);
    server->addWidget(port);
    mailRows->addRow(QStringLiteral("Servidor SMTP/Puerto:"), server);
    auto *tls = bound<TwwComboEdit>(QStringLiteral("DBComboEdit"), QStringLiteral("SMTPTLS"), source);
    // The empty first item lets the encryption column be set to an empty value.
    tls->setItems({QString(), QStringLiteral("SSL"), QStringLiteral("TLS")});
    mailRows->addRow(QStringLiteral("Conexión cifrada:"), tls);
    QGroupBox *login = group(QStringLiteral("Mi correo requiere autentificación"), "GroupBoxAutentificacion");
    QFormLayout *loginRows = formLayout(login);
    loginRows->addRow(QStringLiteral("Usuario:"), bound<TwwEdit>(edit, QStringLiteral("SMTPUsuario"), source));
    DBEditSMTPPassword = bound<TwwEdit>(edit, QStringLiteral("SMTPPassword"), source);
    // Password echo only masks the characters on screen; the column's value is whatever the bound
    // control writes.
    DBEditSMTPPassword->setEchoMode(QLineEdit::Password);
    loginRows->addRow(QStringLiteral("Password:"), DBEditSMTPPassword);
    mailRows->addRow(login);
    mailRows->addRow(QStringLiteral("Enviar copia a:"), bound<TwwEdit>(edit, QStringLiteral("SMTPEmailCC"), source));
    mailRows->addRow(QStringLiteral("B.C.C.:"), bound<TwwEdit>(edit, QStringLiteral("SMTPEmailBCC"), source));
    const QString check = QStringLiteral("DBCheckBox");
    auto *receipt = bound<TwwCheckbox>(check, QStringLiteral("SMTPConfirmacion"), source);
    receipt->setText(QStringLiteral("Solicitar confirmación de lectura"));
    mailRows->addRow(receipt);
    auto *priority = bound<TwwCheckbox>(check, QStringLiteral("SMTPPrioridadAlta"), source);
    priority->setText(QStringLiteral("Enviar con prioridad alta"));
    mailRows->addRow(priority);
    auto *native = bound<TwwCheckbox>(check, QStringLiteral("SMTPNativo"), source);
    native->setText(QStringLiteral("Deseo enviar mediante mi gestor de correo,..."));
    native->hide();
    mailRows->addRow(native);

    auto *page = new QWidget;
    auto *left = new QVBoxLayout;
    for (QGroupBox *box : {account, language, decimals, pdf, database})
        left->addWidget(box);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(mail);
    right->addStretch();
    auto *columns = new QHBoxLayout(page);
    // Stretch factors 2 and 3 give the email group three fifths of any spare width.
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    return page;
}

QWidget *TFormConfiguracion::buildFirma()
{
    auto *page = new QWidget;
    cxRadioButtonHTML = named(new QRadioButton(QStringLiteral("HTML")), QStringLiteral("cxRadioButtonHTML"));
    cxRadioButtonText = named(new QRadioButton(QStringLiteral("Texto")), QStringLiteral("cxRadioButtonText"));
    // Text mode is only the starting state. PageControlEmailChange, called from FormCreate, picks
    // the real mode from the stored body.
    cxRadioButtonText->setChecked(true);
    connect(cxRadioButtonHTML, &QRadioButton::clicked, this, &TFormConfiguracion::cxRadioButtonHTMLClick);
    connect(cxRadioButtonText, &QRadioButton::clicked, this, &TFormConfiguracion::cxRadioButtonTextClick);
    auto *modes = new QHBoxLayout;
    modes->addWidget(new QLabel(QStringLiteral("Configuración de los documentos a enviar:")));
    modes->addWidget(cxRadioButtonHTML);
    modes->addWidget(cxRadioButtonText);
    modes->addStretch();

    PageControlEmail = named(new QTabWidget, QStringLiteral("PageControlEmail"));
    cxTabSheetEstandar = named(new QWidget, QStringLiteral("cxTabSheetEstandar"));
    formLayout(cxTabSheetEstandar)
        ->addRow(QStringLiteral("Asunto:"),
                 bound<TwwEdit>(QStringLiteral("DBEdit"), QStringLiteral("EmailAsunto"), BindSourceDBConfiguracion));
    PageControlEmail->addTab(cxTabSheetEstandar, QStringLiteral("Estándar"));
    // With a Maximum vertical policy the subject tab never grows past its size hint, so PanelHTML,
    // which has stretch 1, takes the rest of the height.
    PageControlEmail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Each tab change first saves the editor's HTML into the column named by TagString, then
    // re-evaluates the Estándar tab.
    connect(PageControlEmail, &QTabWidget::currentChanged, this, &TFormConfiguracion::PageControlEmailChange);

    PanelHTML = named(new QWidget, QStringLiteral("PanelHTML"));
    cxDBMemoEstandar = bound<TMemo>(QString(), BodyColumn, BindSourceDBConfiguracion);
    cxDBMemoEstandar->setObjectName(QStringLiteral("cxDBMemoEstandar"));
    // The memo sits in cell (0,0), and cxRadioButtonHTMLClick later adds the editor's
    // PanelContainer into the same cell. Hiding that panel therefore leaves the memo in view.
    auto *body = new QGridLayout(PanelHTML);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(cxDBMemoEstandar, 0, 0);

    auto *column = new QVBoxLayout(page);
    column->addLayout(modes);
    column->addWidget(PageControlEmail);
    column->addWidget(PanelHTML, 1);
    return page;
}

QWidget *TFormConfiguracion::buildApariencia()
{
    TDataSource *source = BindSourceDBConfiguracion;
    const QString edit = QStringLiteral("DBEdit");

    QGroupBox *general = group(QStringLiteral("Apariencia general"), "GroupBoxApariencia");
    auto *native = bound<TwwCheckbox>(QStringLiteral("DBCheckBox"), QStringLiteral("AparienciaNativa"), source);
    native->setText(QStringLiteral("Usar editores nativos"));
    native->setEnabled(false);
    (new QVBoxLayout(general))->addWidget(native);

    QGroupBox *pictures = group(QStringLiteral("Imágenes"), "GroupBoxImagenes");
    auto *pictureRows = new QGridLayout(pictures);
    // The lambda fills the member pointers through its reference parameters. It lays out the
    // caption in column 0, the picture in column 1 and the two buttons in column 2.
    const auto pictureRow = [&](int row, const QString &caption, QLabel *&image, const char *imageName,
                                QPushButton *&change, const char *changeName, QPushButton *&remove,
                                const char *removeName) {
        image = named(new QLabel, QString::fromLatin1(imageName));
        image->setFixedSize(PictureSize);
        image->setAlignment(Qt::AlignCenter);
        image->setFrameShape(QFrame::StyledPanel);
        change = named(new QPushButton(QStringLiteral("Cambiar")), QString::fromLatin1(changeName));
        remove = named(new QPushButton(QStringLiteral("Eliminar")), QString::fromLatin1(removeName));
        for (QPushButton *button : {change, remove})
            button->setAutoDefault(false);
        pictureRows->addWidget(new QLabel(caption), row, 0, Qt::AlignRight | Qt::AlignTop);
        pictureRows->addWidget(image, row, 1);
        auto *actions = new QVBoxLayout;
        actions->addWidget(change);
        actions->addWidget(remove);
        actions->addStretch();
        pictureRows->addLayout(actions, row, 2);
    };
    // Row 0 is the logo (ImagenCabecera) with cxButton4 to change and cxButton5 to remove. Row 1
    // is the background (ImagenFondo) with cxButton2 and cxButton3, matching the click handlers
    // further down.
    pictureRow(0, QStringLiteral("Logo:"), DBImageCabecera, "DBImageCabecera", cxButton4, "cxButton4", cxButton5,
               "cxButton5");
    pictureRow(1, QStringLiteral("Fondo:"), DBImageFondo, "DBImageFondo", cxButton2, "cxButton2", cxButton3,
               "cxButton3");
    // Column 3 is empty; stretching it keeps the picture rows packed to the left.
    pictureRows->setColumnStretch(3, 1);
    connect(cxButton2, &QPushButton::clicked, this, &TFormConfiguracion::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TFormConfiguracion::cxButton3Click);
    connect(cxButton4, &QPushButton::clicked, this, &TFormConfiguracion::cxButton4Click);
    connect(cxButton5, &QPushButton::clicked, this, &TFormConfiguracion::cxButton5Click);

    QGroupBox *headers = group(QStringLiteral("Cabeceras"), "GroupBoxCabeceras");
    QFormLayout *headerRows = formLayout(headers);
    // The colour combos are not bound. FormCreate and showTakenSetting fill them through
    // colourCombos, and ButtonAceptarClick writes them back with storedColor.
    cxDBColorComboBoxA = named(new TColorComboBox, QStringLiteral("cxDBColorComboBoxA"));
    cxDBColorComboBoxB = named(new TColorComboBox, QStringLiteral("cxDBColorComboBoxB"));
    headerRows->addRow(QStringLiteral("Color A:"), cxDBColorComboBoxA);
    headerRows->addRow(QStringLiteral("Color B:"), cxDBColorComboBoxB);
    headerRows->addRow(QStringLiteral("Altura:"), bound<TwwEdit>(edit, QStringLiteral("ImagenFondoHeight"), source));

    QGroupBox *caption = group(QStringLiteral("Texto descriptivo"), "GroupBoxTextoDescriptivo");
    QFormLayout *captionRows = formLayout(caption);
    auto *position = new QHBoxLayout;
    position->addWidget(bound<TwwEdit>(edit, QStringLiteral("FuenteCabeceraLeft"), source));
    position->addWidget(bound<TwwEdit>(edit, QStringLiteral("FuenteCabeceraTop"), source));
    captionRows->addRow(QStringLiteral("Alineación (x, y):"), position);
    ComboColorBoxFuente = named(new TColorComboBox, QStringLiteral("ComboColorBoxFuente"));
    captionRows->addRow(QStringLiteral("Color:"), ComboColorBoxFuente);
    captionRows->addRow(QStringLiteral("Tamaño:"), bound<TwwEdit>(edit, QStringLiteral("FuenteCabeceraSize"), source));
    // Not bound: the column holds -1 for bold and 0 otherwise.
    CheckBoxNegrita = named(new TwwCheckbox, QStringLiteral("CheckBoxNegrita"));
    CheckBoxNegrita->setText(QStringLiteral("Negrita"));
    captionRows->addRow(CheckBoxNegrita);
    LabelInfo = named(new QLabel(QStringLiteral("Fuente")), QStringLiteral("LabelInfo"));
    LabelInfo->setMinimumWidth(180);
    LabelInfo->setFixedHeight(64);
    LabelInfo->setIndent(12);
    auto *captionArea = new QHBoxLayout;
    captionArea->addWidget(caption, 1);
    captionArea->addWidget(LabelInfo);
    headerRows->addRow(captionArea);
    // Changing the font colour rebuilds the preview font and colour in LabelInfo.
    connect(ComboColorBoxFuente, &TColorComboBox::ColorChanged, this, &TFormConfiguracion::ComboColorBoxFuenteChange);
    // The A and B colours only affect the preview's gradient background.
    for (TColorComboBox *combo : {cxDBColorComboBoxA, cxDBColorComboBoxB})
        connect(combo, &TColorComboBox::ColorChanged, this, &TFormConfiguracion::showHeaderColours);
    // Writes -1 or 0 straight into the row and refreshes the preview. Where the box is set from
    // the row, a QSignalBlocker keeps this from writing the value back.
    connect(CheckBoxNegrita, &QCheckBox::toggled, this, [this](bool bold) {
        setting(QStringLiteral("FuenteCabeceraBold"))->setAsInteger(bold ? -1 : 0);
        ComboColorBoxFuenteChange();
    });
    // Only the bound size edit needs this, because colours and bold have their own signals. A
    // change with no field is ignored.
    connect(source, &TDataSource::DataChange, this, [this](TField *field) {
        if (field && field->FieldName() == QLatin1String("FuenteCabeceraSize"))
            ComboColorBoxFuenteChange();
    });

    auto *page = new QWidget;
    auto *columns = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(general);
    left->addWidget(pictures);
    left->addStretch();
    columns->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(headers);
    right->addStretch();
    columns->addLayout(right, 1);
    return page;
}

QWidget *TFormConfiguracion::buildCampos()
{
    // QueryCampos is not opened here; readDefinitions opens it when the definitions are first
    // read.
    BindSourceDBCampos = named(new TBindSourceDB(this), QStringLiteral("BindSourceDBCampos"));
    DataModuleMain->SetQuery(QueryCampos, QStringLiteral("select * from campos"), this, nullptr, false);
    QueryCampos->setObjectName(QStringLiteral("QueryCampos"));
    BindSourceDBCampos->setDataSet(QueryCampos);
    // BeforeInsert and BeforeEdit unlock the grid; BeforePost checks the definition and writes it
    // to the cloud; AfterPost reopens an altered table; AfterCancel locks the grid again;
    // BeforeDelete removes the field from the cloud.
    connect(QueryCampos, &TDataSet::BeforeInsert, this, &TFormConfiguracion::QueryCamposBeforeInsert);
    connect(QueryCampos, &TDataSet::BeforeEdit, this, &TFormConfiguracion::QueryCamposBeforeEdit);
    connect(QueryCampos, &TDataSet::BeforePost, this, &TFormConfiguracion::QueryCamposBeforePost);
    connect(QueryCampos, &TDataSet::AfterPost, this, &TFormConfiguracion::QueryCamposAfterPost);
    connect(QueryCampos, &TDataSet::AfterCancel, this, &TFormConfiguracion::QueryCamposAfterCancel);
    connect(QueryCampos, &TDataSet::BeforeDelete, this, &TFormConfiguracion::QueryCamposBeforeDelete);

    // The navigator buttons "Crear", "Modificar", "Eliminar", "Aceptar" and "Cancelar".
    Helpers = TForm::Create<TQFormHelpers>(this);
    // The navigator's buttons drive insert, edit, post, cancel and delete on QueryCampos, which
    // fires the handlers connected above.
    Helpers->BindSourceDBNav->setDataSet(QueryCampos);

    wwDataGridCampos = named(new TwwDataGrid, QStringLiteral("wwDataGridCampos"));
    wwDataGridCampos->setDataSource(BindSourceDBCampos);
    wwDataGridCampos->BeginUpdate();
    // Every column starts 100 wide. FormCreate later widens Tabla to fit the longest table name.
    for (const QString &column :
         {QStringLiteral("Tabla"), QStringLiteral("Campo"), QStringLiteral("Tipo"), QStringLiteral("Etiqueta"),
          QStringLiteral("Deshabilitado")})
        wwDataGridCampos->AddColumn(column, column)->setWidth(100);
    // The Tabla combo's items are filled in FormCreate from the local table names.
    wwDataGridCampos->ColumnByFieldName(QStringLiteral("Tabla"))->setControlType(TwwColumn::gdctCombo);
    TwwColumn *types = wwDataGridCampos->ColumnByFieldName(QStringLiteral("Tipo"));
    types->setControlType(TwwColumn::gdctCombo);
    types->setPickList(SchemaColumnType::fieldTypes());
    wwDataGridCampos->ColumnByFieldName(QStringLiteral("Deshabilitado"))->setControlType(TwwColumn::gdctCheckbox);
    wwDataGridCampos->EndUpdate();
    // The grid starts in row-select mode. QueryCampos is not open yet, so this call sets only the
    // grid options and leaves the key columns alone.
    setDefinitionEditing(false, false);

    // These memos show and edit the Valores and Propiedades of the definition under the grid's
    // cursor.
    MemoValores = bound<TMemo>(QString(), QStringLiteral("Valores"), BindSourceDBCampos);
    MemoValores->setObjectName(QStringLiteral("MemoValores"));
    MemoPropiedades = bound<TMemo>(QString(), QStringLiteral("Propiedades"), BindSourceDBCampos);
    MemoPropiedades->setObjectName(QStringLiteral("MemoPropiedades"));
    auto *memos = new QVBoxLayout;
    memos->addWidget(new QLabel(QStringLiteral("Valores")));
    memos->addWidget(MemoValores, 1);
    memos->addWidget(new QLabel(QStringLiteral("Propiedades")));
    memos->addWidget(MemoPropiedades, 1);

    auto *page = new QWidget;
    auto *rows = new QGridLayout(page);
    rows->addWidget(Helpers->ToolBarNav, 0, 0, 1, 2);
    rows->addWidget(wwDataGridCampos, 1, 0);
    rows->addLayout(memos, 1, 1);
    rows->setColumnStretch(0, 3);
    rows->setColumnStretch(1, 1);
    return page;
}

void TFormConfiguracion::FormCreate()
{
    DataModuleMain->SetMainConfig(this);
    // The pictures, colours and bold box are unbound, so they are read from the row here. The
    // QSignalBlocker below stops the bold box's toggled handler from writing back the value it was
    // just given.
    showPicture(QStringLiteral("ImagenCabecera"), DBImageCabecera);
    showPicture(QStringLiteral("ImagenFondo"), DBImageFondo);
    for (const auto &[column, combo] : colourCombos())
        combo->setColor(shownColour(setting(column)->Value()));
    {
        const QSignalBlocker quiet(CheckBoxNegrita);
        CheckBoxNegrita->setChecked(setting(QStringLiteral("FuenteCabeceraBold"))->AsInteger() != 0);
    }
    ComboColorBoxFuenteChange();
    showHeaderColours();

    // The definitions show from the cache; those the pull changes follow.
    DataModuleMain->QueryEntities(QStringLiteral("CAMPOS"), DataModuleMain->Campos, [this] { readDefinitions(); }, this,
                                  [this] { showPulledDefinitions(); });
    // The local table names feed both the Tabla pick list and FieldDefinitionCheck::Refusal when a
    // new definition is checked.
    m_tables = DataModuleMain->FDConnectionLocal->GetTableNames();
    TwwColumn *tables = wwDataGridCampos->ColumnByFieldName(QStringLiteral("Tabla"));
    tables->setPickList(m_tables);
    // Wide enough for every table name whole, as its drop-down list shows them.
    QComboBox widest;
    widest.addItems(m_tables);
    // qMax keeps at least the current width of the column.
    tables->setWidth(qMax(tables->Width(), widest.sizeHint().width()));

    DataModuleMain->SetMainConfig(this);
    PageControlEmailChange();
    // m_shownRow is the baseline for takePulledSettings: a column that differs from it, in the row
    // or in a control, counts as changed in this window. It is taken after the controls are
    // filled, so nothing in it comes from the user.
    for (TField *field : DataModuleMain->Configuracion->Fields()->list())
        m_shownRow.insert(field->FieldName(), field->Value());
}

// Opens QueryCampos the first time and re-reads it on later calls, such as after a pull.
void TFormConfiguracion::readDefinitions()
{
    if (QueryCampos->Active())
        QueryCampos->Refresh();
    else
        QueryCampos->Open();
}

// Re-reading during an insert or edit would lose the definition being typed, so this retries every
// PulledRowsRetryMs until the query is back in browse mode. Because the timer has this window as
// its context, the retries stop when the window is destroyed.
void TFormConfiguracion::showPulledDefinitions()
{
    // A definition being written is finished first.
    if (QueryCampos->State() != TDataSet::dsBrowse) {
        QTimer::singleShot(PulledRowsRetryMs, this, [this] { showPulledDefinitions(); });
        return;
    }
    DataModuleMain->RunReported([this] { readDefinitions(); });
}

// Reads the stored row as the local database now has it and merges it into Configuracion's fields
// column by column, taking the stored value only where this window has left the column as first
// shown.
void TFormConfiguracion::takePulledSettings()
{
    // Between two showings the caller is saving the row: it changes at the next one.
    if (!isVisible()) {
        QTimer::singleShot(PulledRowsRetryMs, this, [this] { takePulledSettings(); });
        return;
    }
    TFDTable *settings = DataModuleMain->Configuracion;
    // pulled reads the row under the same RowKey from the local database, while Configuracion's
    // fields hold what this window shows and edits.
    TFDQuery pulled;
    pulled.setConnection(DataModuleMain->FDConnectionLocal);
    pulled.setSQL(QStringLiteral("SELECT * FROM CONFIGURACION WHERE RowKey = :RowKey"));
    pulled.SetParam(QStringLiteral("RowKey"), setting(CloudNames::RowKey)->AsString());
    pulled.Open();
    // If no stored row has this key, there is nothing to merge.
    if (pulled.IsEmpty())
        return;
    // Typed into a control and not yet in the row.
    QSet<QString> typed;
    // A modified control whose text has not reached the field yet still counts as a change made
    // here, even though the field still equals the baseline.
    for (const TFieldLink *link : findChildren<TFieldLink *>()) {
        if (link->DataSource() == BindSourceDBConfiguracion && link->isModified())
            typed.insert(link->DataField());
    }
    // Three tests make up changedHere. First, the field differs from the baseline, or the column
    // is in typed. Second, for a colour column, the unbound combo differs from the baseline's
    // colour. Third, for the body, the visible editor's HTML differs from m_editorShown, the HTML
    // it was loaded with.
    const auto changedHere = [&](TField *field) {
        const QString column = field->FieldName();
        if (field->Value() != m_shownRow.value(column) || typed.contains(column))
            return true;
        for (const auto &[colourColumn, combo] : colourCombos()) {
            if (colourColumn == column)
                return combo->Color() != shownColour(m_shownRow.value(column));
        }
        return column == BodyColumn && m_editor && !m_editor->PanelContainer->isHidden()
               && m_editor->GetHTML() != m_editorShown;
    };
    // What the user changed stays; what another device changed and the user did not is taken. When both
    // changed a setting the row keeps its version, so that saving asks which one stays.
    bool bothChanged = false;
    QStringList taken;
    for (TField *field : settings->Fields()->list()) {
        const QString column = field->FieldName();
        const TField *cloud = pulled.FindField(column);
        // Skipped: columns the stored row lacks, the version column (handled below), and columns
        // whose stored value still equals the baseline, meaning the other device did not change
        // them. Example: baseline port 25, stored 587, field untouched means 587 is taken; had the
        // user typed 465, the row keeps 465.
        if (!cloud || column == CloudNames::Timestamp || cloud->Value() == m_shownRow.value(column))
            continue;
        if (changedHere(field)) {
            bothChanged = true;
            continue;
        }
        field->setValue(cloud->Value());
        m_shownRow.insert(column, cloud->Value());
        taken << column;
    }
    if (!bothChanged) {
        // The pulled version is taken only when nothing conflicted, so with a conflict the row
        // still carries the older version.
        const QVariant version = pulled.FieldByName(CloudNames::Timestamp)->Value();
        setting(CloudNames::Timestamp)->setValue(version);
        m_shownRow.insert(CloudNames::Timestamp, version);
    }
    // Unbound displays are refreshed only after every taken value is in the row. The preview is
    // redrawn at the end because size, bold or colours may have changed.
    for (const QString &column : std::as_const(taken))
        showTakenSetting(column);
    ComboColorBoxFuenteChange();
    showHeaderColours();
}

void TFormConfiguracion::showTakenSetting(const QString &column)
{
    // Refreshes the unbound display of one taken column. For the body, the same "</" test as
    // PageControlEmailChange picks the mode, and HTML mode reloads the new body into the editor.
    if (column == QLatin1String("ImagenCabecera"))
        showPicture(column, DBImageCabecera);
    else if (column == QLatin1String("ImagenFondo"))
        showPicture(column, DBImageFondo);
    else if (column == QLatin1String("FuenteCabeceraBold")) {
        const QSignalBlocker quiet(CheckBoxNegrita);
        CheckBoxNegrita->setChecked(setting(column)->AsInteger() != 0);
    } else if (column == BodyColumn) {
        if (setting(column)->AsString().toUpper().contains(QLatin1String("</")))
            cxRadioButtonHTMLClick();
        else
            cxRadioButtonTextClick();
    }
    for (const auto &[colourColumn, combo] : colourCombos()) {
        if (colourColumn == column)
            combo->setColor(shownColour(setting(column)->Value()));
    }
}

// The single list that pairs colour columns with their combos. FormCreate, the merge,
// showTakenSetting and ButtonAceptarClick all walk it, so a colour setting added here reaches all
// four.
QList<QPair<QString, TColorComboBox *>> TFormConfiguracion::colourCombos() const
{
    return {{QStringLiteral("FuenteCabeceraColor"), ComboColorBoxFuente},
            {QStringLiteral("ColorCabeceraA"), cxDBColorComboBoxA},
            {QStringLiteral("ColorCabeceraB"), cxDBColorComboBoxB}};
}

QColor TFormConfiguracion::shownColour(const QVariant &stored)
{
    // Converts the stored integer through StoredColorToAlphaColor into a QColor with alpha.
    return QColor::fromRgba(TDataModuleMain::StoredColorToAlphaColor(stored));
}

TField *TFormConfiguracion::setting(const QString &column) const
{
    // Reads from Configuracion's current record, the single settings row this window edits.
    return DataModuleMain->Configuracion->FieldByName(column);
}

void TFormConfiguracion::FormKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers)
{
    DataEntryKeys::KeyDown(this, Sender, Key, KeyChar);
}

void TFormConfiguracion::keyPressEvent(QKeyEvent *event)
{
    // Keys go through keyDown, which is given QDialog's own key handling as the fallback.
    keyDown(this, event, [this](QKeyEvent *key) { QDialog::keyPressEvent(key); });
}

// First, if the editor is visible and TagString names a column, the editor's HTML is saved there;
// TagString is empty until the first run, so that first call saves nothing. Then, only on the
// Estándar tab, the mode is chosen from the body: "<p>Hola</p>" contains "</" and selects HTML,
// while "Saludos" selects Text.
void TFormConfiguracion::PageControlEmailChange()
{
    if (m_editor && !m_editor->PanelContainer->isHidden() && !TagString.isEmpty())
        setting(TagString)->setAsString(m_editor->GetHTML());
    if (PageControlEmail->currentWidget() != cxTabSheetEstandar)
        return;
    cxDBMemoEstandar->show();
    const QString body = cxDBMemoEstandar->toPlainText();
    TagString = BodyColumn;
    if (body.toUpper().contains(QLatin1String("</")))
        cxRadioButtonHTMLClick();
    else
        cxRadioButtonTextClick();
}

void TFormConfiguracion::cxRadioButtonHTMLClick()
{
    // The body is read through DataSourceConfiguracion's dataset, not through this window's bind
    // source.
    const QString body = DataModuleMain->DataSourceConfiguracion->DataSet()->FieldByName(BodyColumn)->AsString();
    // On first use the editor is created and embedded over the memo, with its email panel,
    // attachment actions and HTML ribbon tab hidden. An empty body is not passed to it then. Later
    // calls always reload the editor from the row.
    if (!m_editor) {
        m_editor = new TFormHTML(this);
        DataModuleMain->SetMainConfig(m_editor);
        static_cast<QGridLayout *>(PanelHTML->layout())->addWidget(m_editor->PanelContainer, 0, 0);
        m_editor->PanelEmail->hide();
        m_editor->ActionAdjunto->setVisible(false);
        m_editor->SpeedButtonAdjuntar->hide();
        m_editor->TabControlRibbon->setTabVisible(m_editor->TabControlRibbon->indexOf(m_editor->dxRibbon1TabHTML), false);
        if (!body.isEmpty())
            m_editor->SetHTML(body);
    } else {
        m_editor->SetHTML(body);
    }
    // The editor's HTML right after loading, which changedHere compares against to tell whether
    // the user edited the body.
    m_editorShown = m_editor->GetHTML();
    m_editor->PanelContainer->show();
    cxRadioButtonHTML->setChecked(true);
}

// Only hides the editor panel, which leaves the memo visible; the editor's HTML is not written to
// the row here.
void TFormConfiguracion::cxRadioButtonTextClick()
{
    if (m_editor)
        m_editor->PanelContainer->hide();
    cxRadioButtonText->setChecked(true);
}

void TFormConfiguracion::ButtonAceptarClick()
{
    // If BeforePost refuses the definition, the exception makes RunReported fail, and the window
    // stays open with the definition still in edit.
    const bool written = DataModuleMain->RunReported([this] {
        // What is typed in a control that still has the focus goes into the row now.
        emit DataModuleMain->Configuracion->UpdateRecord();
        // A definition being written is finished as by its own "Aceptar".
        if (QueryCampos->State() == TDataSet::dsEdit || QueryCampos->State() == TDataSet::dsInsert)
            QueryCampos->Post();
    });
    // A post that returned without leaving browse mode also keeps the window open.
    if (!written || QueryCampos->State() != TDataSet::dsBrowse)
        return;
    // Writes the visible editor's HTML into the body column before accepting.
    PageControlEmailChange();
    for (const auto &[column, combo] : colourCombos())
        setting(column)->setAsLargeInt(storedColor(combo->Color()));
    accept();
}

void TFormConfiguracion::ComboColorBoxFuenteChange()
{
    // The font is rebuilt from plain each time, so a bold from an earlier call does not stick. A
    // size of 0 or less keeps the label's own size.
    QPalette palette = LabelInfo->palette();
    palette.setColor(QPalette::WindowText, ComboColorBoxFuente->Color());
    LabelInfo->setPalette(palette);
    QFont font = LabelInfo->font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // Sizes are pixels, as the look gives them to the list windows' header.
    if (const int size = setting(QStringLiteral("FuenteCabeceraSize"))->AsInteger(); size > 0)
        font.setPixelSize(size);
    if (setting(QStringLiteral("FuenteCabeceraBold"))->AsInteger() != 0)
        font.setBold(true);
    LabelInfo->setFont(font);
}

void TFormConfiguracion::showHeaderColours()
{
    // A left-to-right gradient from colour A to colour B. QColor::name() gives #rrggbb, so any
    // alpha is dropped.
    LabelInfo->setStyleSheet(
        QStringLiteral("QLabel { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2); }")
            .arg(cxDBColorComboBoxA->Color().name(), cxDBColorComboBoxB->Color().name()));
}

void TFormConfiguracion::showPicture(const QString &column, QLabel *image)
{
    // A null or empty blob just clears the label.
    TField *field = setting(column);
    if (field->IsNull() || field->AsBytes().isEmpty()) {
        image->clear();
        return;
    }
    DataModuleMain->qBlob2Canvas(field, image);
    // qBlob2Canvas puts the stored picture in the label, and it is then fitted into PictureSize: a
    // 520×90 logo shows as 260×45.
    image->setPixmap(image->pixmap().scaled(PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFormConfiguracion::changePicture(const QString &column, QLabel *image)
{
    // Cancelling the dialog changes nothing, but the label is still redrawn from the row.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Seleccione una imagen"), QString(), PictureFilter);
    if (!file.isEmpty()) {
        QFile picture(file);
        QByteArray bytes;
        if (picture.open(QIODevice::ReadOnly))
            bytes = picture.readAll();
        const QString name = QFileInfo(file).fileName();
        // A file that cannot be read leaves bytes empty, fails this decode and gets the same
        // message as a non-image.
        if (QPixmap check; !check.loadFromData(bytes)) {
            DataModuleMain->ShowMessage(QStringLiteral("«%1» no es una imagen que se pueda mostrar: elija otro archivo.").arg(name));
        } else if (bytes.size() <= StoreLimits::MaxBinaryBytes) {
            setting(column)->setAsBytes(bytes);
        } else {
            const QString question = QStringLiteral("«%1» ocupa %2 KB y el almacenamiento en la nube admite como máximo "
                                                    "64 KB por imagen. ¿Desea reducirla para que quepa?")
                                         .arg(name)
                                         .arg((bytes.size() + 1023) / 1024);
            if (DataModuleMain->ShowMessage(question, TDataModuleMain::mkConfirmYesNo) == 6)
                setting(column)->setAsBytes(shrinkPicture(bytes, StoreLimits::MaxBinaryBytes));
        }
    }
    showPicture(column, image);
}

void TFormConfiguracion::removePicture(const QString &column, QLabel *image)
{
    // A cleared field is null, which showPicture treats as having no picture.
    setting(column)->Clear();
    image->clear();
}

void TFormConfiguracion::cxButton2Click()
{
    changePicture(QStringLiteral("ImagenFondo"), DBImageFondo);
}

void TFormConfiguracion::cxButton3Click()
{
    removePicture(QStringLiteral("ImagenFondo"), DBImageFondo);
}

void TFormConfiguracion::cxButton4Click()
{
    changePicture(QStringLiteral("ImagenCabecera"), DBImageCabecera);
}

void TFormConfiguracion::cxButton5Click()
{
    removePicture(QStringLiteral("ImagenCabecera"), DBImageCabecera);
}

void TFormConfiguracion::setDefinitionEditing(bool editing, bool keyColumns)
{
    // These options are always on. Editing adds dgEditing; otherwise dgRowSelect is added so rows
    // are selected whole.
    TwwDataGrid::TwwDBGridOptions options = TwwDataGrid::dgTitles | TwwDataGrid::dgColumnResize
                                            | TwwDataGrid::dgColumnReorder | TwwDataGrid::dgTabs
                                            | TwwDataGrid::dgConfirmDelete | TwwDataGrid::dgCancelOnExit
                                            | TwwDataGrid::dgWordWrap | TwwDataGrid::dgRowResize;
    options |= editing ? TwwDataGrid::dgEditing : TwwDataGrid::dgRowSelect;
    wwDataGridCampos->setOptions(options);
    // Before QueryCampos is opened its fields do not exist, so only the grid options change.
    if (!QueryCampos->Active())
        return;
    for (const QString &column : KeyColumns)
        QueryCampos->FieldByName(column)->setReadOnly(!keyColumns);
}

QString TFormConfiguracion::definitionText(const char *column) const
{
    return QueryCampos->FieldByName(QLatin1String(column))->AsString();
}

// Lists the names already taken in tabla. It uses the cloud schema's columns when a schema row's
// RowKey matches tabla case-insensitively, and falls back to the local table's columns when none
// does. The Campo of every local definition for that table is added to either list, so names may
// repeat.
QStringList TFormConfiguracion::columnsOf(const QString &tabla) const
{
    TFDConnection *connection = DataModuleMain->FDConnectionLocal;
    // The connection lock is held until the statement below has been stepped through.
    auto lock = connection->lock();
    // The table's schema names its columns; a local column it does not name is a removed field's, left behind.
    QStringList columns;
    bool described = false;
    for (const CloudRow &schema : DataModuleMain->ListSchemas) {
        if (schema.value(CloudNames::RowKey).toUpper() == tabla.toUpper()) {
            described = true;
            for (const CloudColumn &column : schema.columns)
                columns << column.name;
        }
    }
    if (!described)
        columns = connection->GetFieldNames(tabla);
    SqlStatement defined = connection->Prepare(QStringLiteral("SELECT Campo FROM CAMPOS WHERE Tabla = ?"));
    defined.bind(1, tabla);
    while (defined.step())
        columns << defined.column(0).toString();
    return columns;
}

void TFormConfiguracion::QueryCamposBeforeInsert(TDataSet *)
{
    // Inserting unlocks Tabla, Campo and Tipo, while editing leaves them read-only, so an existing
    // definition keeps its identity.
    setDefinitionEditing(true, true);
}

void TFormConfiguracion::QueryCamposBeforeEdit(TDataSet *)
{
    setDefinitionEditing(true, false);
}

void TFormConfiguracion::QueryCamposBeforePost(TDataSet *)
{
    // All four texts are required. Every refuse below throws, so setDefinitionEditing at the end
    // runs only when the post goes through.
    const QString tabla = definitionText("Tabla");
    const QString campo = definitionText("Campo");
    const QString tipo = definitionText("Tipo");
    if (tabla.isEmpty() || campo.isEmpty() || tipo.isEmpty() || definitionText("Etiqueta").isEmpty())
        refuse(QStringLiteral("Todos los campos son obligatorios."), TDataModuleMain::mkPlain);
    const QString word = SchemaColumnType::wordForFieldType(tipo);
    DataModuleMain->qLoadMask(QStringLiteral("Procesando..."), true);
    if (QueryCampos->State() == TDataSet::dsInsert) {
        QStringList taken = columnsOf(tabla);
        // A schema entry left behind by an earlier unfinished addition should not block re-adding
        // the same name, so that name is removed from the taken list before the check.
        if (leftByEarlierAddition(tabla, campo, word))
            taken.removeIf([&](const QString &column) { return column.compare(campo, Qt::CaseInsensitive) == 0; });
        const QString refusal = FieldDefinitionCheck::Refusal(tabla, campo, tipo, m_tables, taken);
        if (!refusal.isEmpty())
            refuse(refusal, TDataModuleMain::mkPlain);
        addField(tabla, campo, word);
        // Only additions record a table, which AfterPost reopens so the new column shows.
        m_alteredTable = tabla;
    } else {
        // When the schema update fails its reason is reported and the definition row is not
        // written. When it succeeds, the definition write's reason, if any, is reported instead.
        QString failure = cloudFailure([&] {
            return DataModuleMain->AlterSchema(tabla, campo, word, QStringLiteral("UPDATE"));
        });
        if (failure.isEmpty())
            failure = changeDefinition(campo);
        if (!failure.isEmpty())
            refuse(QStringLiteral("No se han podido guardar los cambios del campo «%1» (%2). Puede intentarlo de nuevo.")
                       .arg(campo, failure));
    }
    setDefinitionEditing(false, false);
}

CloudWriteResult TFormConfiguracion::writeDefinition(const QString &operation)
{
    // Writes QueryCampos's current record to the cloud CAMPOS entity with the given operation and
    // returns how that went.
    return DataModuleMain->WriteEntityTold(QueryCampos, QStringLiteral("CAMPOS"), operation);
}

QString TFormConfiguracion::definitionFailure(const CloudWriteResult &result)
{
    // A written result gives an empty reason. Outcomes other than NotWritten use the result's own
    // message, and NotWritten uses its reason or a fixed text.
    if (result.written())
        return QString();
    if (result.outcome != CloudWriteResult::NotWritten)
        return result.message();
    return result.reason.isEmpty() ? QStringLiteral("la nube no lo aceptó") : result.reason;
}

QString TFormConfiguracion::changeDefinition(const QString &campo)
{
    const CloudWriteResult result = writeDefinition(QStringLiteral("UPDATE"));
    if (result.outcome == CloudWriteResult::ChangedElsewhere) {
        // Saving again puts this definition in place of the other device's: the user decides.
        QueryCampos->FieldByName(CloudNames::Timestamp)
            ->setAsString(CloudValueConverter::lengthenTimestamp(result.current->value(CloudNames::Timestamp)));
        refuse(QStringLiteral("Otro dispositivo ha cambiado la definición del campo «%1» mientras usted la editaba, y sus "
                              "cambios no se han guardado. Pulse Aceptar para guardarlos en lugar de los del otro "
                              "dispositivo, o Cancelar para quedarse con los del otro dispositivo.")
                   .arg(campo));
    }
    return definitionFailure(result);
}

bool TFormConfiguracion::leftByEarlierAddition(const QString &tabla, const QString &campo, const QString &word) const
{
    // True only when all of these hold: the cloud schema names the field with this type word, the
    // account is not the template, any local column has the same type, no local definition exists,
    // and the template's schema row for the table exists without the field. Together they mark a
    // schema entry left by an unfinished addition rather than a base field.
    const bool inSchema = std::any_of(DataModuleMain->ListSchemas.cbegin(), DataModuleMain->ListSchemas.cend(),
                                      [&](const CloudRow &row) {
                                          return row.value(CloudNames::RowKey).toUpper() == tabla.toUpper()
                                                 && row.value(campo) == word;
                                      });
    if (!inSchema || DataModuleMain->sPartitionKey == CloudNames::TemplateAccount)
        return false;
    const QString local = localColumnType(tabla, campo);
    if (!local.isEmpty() && local != SchemaColumnType::forColumn(campo, word))
        return false;
    TFDConnection *connection = DataModuleMain->FDConnectionLocal;
    if (connection->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM CAMPOS WHERE Tabla = ? AND Campo = ?"), {tabla, campo})
            .toInt()
        > 0)
        return false;
    try {
        const std::optional<CloudRow> base
            = DataModuleMain->ReadCloudRow(CloudNames::SchemaTable, CloudNames::TemplateAccount, tabla.toUpper());
        return base && base->indexOf(campo, Qt::CaseInsensitive) < 0;
    } catch (const std::exception &) {
        return false;   // without the template's table nothing tells the two apart
    }
}

// Reads this account's cloud definitions for tabla and reports another live one with the same
// name, compared case-insensitively. The current RowKey is excluded, so a retry that kept its key
// never counts itself. Read errors propagate to addField.
bool TFormConfiguracion::definedElsewhere(const QString &tabla, const QString &campo) const
{
    const QString own = definitionText("RowKey");
    const TableFilter filter = TableFilter::equal(CloudNames::PartitionKey, DataModuleMain->sPartitionKey)
                                   .andAlso(TableFilter::equal(QStringLiteral("Tabla"), tabla));
    const QList<CloudRow> definitions = DataModuleMain->ReadCloudRows(QStringLiteral("CAMPOS"), filter.text());
    return std::any_of(definitions.cbegin(), definitions.cend(), [&](const CloudRow &row) {
        return row.value(QStringLiteral("Campo")).compare(campo, Qt::CaseInsensitive) == 0
               && row.value(CloudNames::RowKey) != own && !CloudRowWriter::isDeleted(row);
    });
}

QString TFormConfiguracion::localColumnType(const QString &tabla, const QString &campo) const
{
    TFDConnection *connection = DataModuleMain->FDConnectionLocal;
    auto lock = connection->lock();
    // In table_info rows, column 1 is the name and column 2 the declared type. An empty result
    // means the column or the table is absent.
    SqlStatement info = connection->Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(TFDConnection::QuoteName(tabla)));
    while (info.step()) {
        if (info.column(1).toString().compare(campo, Qt::CaseInsensitive) == 0)
            return info.column(2).toString();
    }
    return QString();
}

void TFormConfiguracion::addField(const QString &tabla, const QString &campo, const QString &word)
{
    // failed, notKnown and refuse all throw, so each step below runs only when every earlier one
    // succeeded. The sequence is: the duplicate check in the cloud, the schema INSERT, the
    // definition INSERT, then the local column.
    const auto failed = [&](const QString &failure, const QString &undoFailure) {
        QString message = QStringLiteral("No se ha podido añadir el campo «%1» (%2). ").arg(campo, failure);
        if (undoFailure.isEmpty())
            message += QStringLiteral("No se ha guardado nada: puede intentarlo de nuevo.");
        else
            message += QStringLiteral("Parte del cambio ya estaba en la nube y no se ha podido deshacer (%1).").arg(undoFailure);
        refuse(message);
    };
    // The cloud may hold the change: nothing is undone, and saving again completes it.
    const auto notKnown = [&](const QString &failure) {
        refuse(QStringLiteral("No se sabe si el campo «%1» se ha añadido en la nube (%2). Vuelva a guardarlo: no se "
                              "añadirá dos veces.")
                   .arg(campo, failure));
    };
    const auto undoSchema = [&] {
        return cloudFailure([&] { return DataModuleMain->AlterSchema(tabla, campo, word, QStringLiteral("DELETE")); });
    };

    bool elsewhere = false;
    try {
        elsewhere = definedElsewhere(tabla, campo);
    } catch (const std::exception &error) {
        failed(QString::fromUtf8(error.what()), QString());
    }
    if (elsewhere)
        refuse(QStringLiteral("La tabla %1 ya tiene un campo llamado «%2»: otro dispositivo lo ha añadido.").arg(tabla, campo),
               TDataModuleMain::mkPlain);
    try {
        if (!DataModuleMain->AlterSchema(tabla, campo, word, QStringLiteral("INSERT")))
            failed(QStringLiteral("la nube no lo aceptó"), QString());
    } catch (const CloudError &error) {
        // A lost answer means the schema may already hold the field, so nothing is undone. Only
        // other errors reach failed.
        if (error.answerLost())
            notKnown(error.message());
        failed(error.message(), QString());
    } catch (const std::exception &error) {
        failed(QString::fromUtf8(error.what()), QString());
    }
    CloudWriteResult definition =
        DataModuleMain->WriteEntityTold(QueryCampos, QStringLiteral("CAMPOS"), QStringLiteral("INSERT"));
    // The key was made for this definition, so another row under it is an earlier try's.
    if (definition.outcome == CloudWriteResult::ChangedElsewhere)
        definition = replaceEarlierDefinition(*definition.current);
    // An unknown outcome keeps the RowKey, which is what lets definedElsewhere skip this
    // definition on the retry.
    if (definition.outcome == CloudWriteResult::Unknown)
        notKnown(definition.reason);   // the definition keeps its key for the next try
    if (!definition.written()) {
        // A new try writes the definition under a new key.
        QueryCampos->FieldByName(CloudNames::RowKey)->Clear();
        // The schema INSERT is undone, and if the undo fails that failure is reported as well.
        failed(definition.reason.isEmpty() ? QStringLiteral("la nube no lo aceptó") : definition.reason, undoSchema());
    }
    // An earlier addition, the sign-in from the cloud schema, or the field's removal may have left the column.
    const QString leftType = localColumnType(tabla, campo);
    // The same type means the column already exists, for example from an earlier try, so there is
    // nothing to change locally.
    if (leftType == SchemaColumnType::forColumn(campo, word))
        return;
    try {
        TFDConnection *connection = DataModuleMain->FDConnectionLocal;
        auto lock = connection->lock();
        // A removed field's column of another type makes way; its values come again from the cloud.
        if (!leftType.isEmpty())
            connection->ExecSQL(QStringLiteral("ALTER TABLE [") + tabla + QStringLiteral("] DROP COLUMN [") + campo
                                + QLatin1Char(']'));
        // The table and field names are bracket-quoted; the type comes from
        // SchemaColumnType::forColumn.
        connection->ExecSQL(QStringLiteral("ALTER TABLE [") + tabla + QStringLiteral("] ADD COLUMN [") + campo
                            + QStringLiteral("] ") + SchemaColumnType::forColumn(campo, word) + QLatin1Char(' '));
        if (!leftType.isEmpty())
            SyncStateTable(connection).markUnfilled(tabla, {campo});
    } catch (const std::exception &error) {
        // A local failure undoes both cloud steps. A failure to undo the schema is reported ahead
        // of a failure to delete the definition, and the RowKey is cleared so a retry writes a new
        // key.
        QString undone = undoSchema();
        const QString definitionUndone = cloudFailure([this] {
            return DataModuleMain->SaveEntities(QueryCampos, QStringLiteral("CAMPOS"), QStringLiteral("DELETE"));
        });
        if (undone.isEmpty())
            undone = definitionUndone;
        QueryCampos->FieldByName(CloudNames::RowKey)->Clear();
        failed(QString::fromUtf8(error.what()), undone);
    }
}

// The earlier row is removed from the local cache, and its version is copied into the row, so the
// UPDATE overwrites it in the cloud. Any failure is turned into Unknown, so addField keeps the key
// and asks for another save.
CloudWriteResult TFormConfiguracion::replaceEarlierDefinition(const CloudRow &earlier)
{
    // The cache took the earlier row; the definition posted next takes its place.
    DataModuleMain->FDConnectionLocal->ExecSQL(QStringLiteral("DELETE FROM CAMPOS WHERE RowKey = ?"),
                                               {earlier.value(CloudNames::RowKey)});
    QueryCampos->FieldByName(CloudNames::Timestamp)
        ->setAsString(CloudValueConverter::lengthenTimestamp(earlier.value(CloudNames::Timestamp)));
    CloudWriteResult result =
        DataModuleMain->WriteEntityTold(QueryCampos, QStringLiteral("CAMPOS"), QStringLiteral("UPDATE"));
    if (!result.written()) {
        if (result.reason.isEmpty())
            result.reason = result.message();
        result.outcome = CloudWriteResult::Unknown;
    }
    return result;
}

void TFormConfiguracion::QueryCamposAfterPost(TDataSet *)
{
    // std::exchange clears the table, so the reopen happens once per addition; edits leave the
    // table empty and stop here.
    const QString table = std::exchange(m_alteredTable, QString());
    if (table.isEmpty())
        return;
    DataModuleMain->RunReported([table] {
        // A dataset with a pending edit (the settings row, when it got the field) shows the column once reopened later.
        if (TDataSet *dataSet = DataModuleMain->FindTableDataSet(table); dataSet && dataSet->State() == TDataSet::dsBrowse) {
            dataSet->Close();
            dataSet->Open();
        }
        DataModuleMain->SaveSnapshotFile();
    });
}

void TFormConfiguracion::QueryCamposAfterCancel(TDataSet *)
{
    // Cancelling returns the grid to row-select mode with the key columns read-only.
    setDefinitionEditing(false, false);
}

void TFormConfiguracion::QueryCamposBeforeDelete(TDataSet *)
{
    const QString tabla = definitionText("Tabla");
    const QString campo = definitionText("Campo");
    const QString word = SchemaColumnType::wordForFieldType(definitionText("Tipo"));
    DataModuleMain->qLoadMask(QStringLiteral("Procesando..."), true);
    // The schema DELETE goes first, and the definition is removed only if it succeeds. If the
    // definition removal then fails, the schema entry is inserted again so the field stays
    // defined. Example: schema removed, definition refused, re-insert succeeds, with no conflict,
    // ends in the "nothing changed" message at the end.
    QString failure = cloudFailure([&] { return DataModuleMain->AlterSchema(tabla, campo, word, QStringLiteral("DELETE")); });
    if (failure.isEmpty()) {
        const CloudWriteResult removal = writeDefinition(QStringLiteral("DELETE"));
        failure = definitionFailure(removal);
        // The field stays defined: it goes back into the schema.
        if (!failure.isEmpty()) {
            const QString undoFailure =
                cloudFailure([&] { return DataModuleMain->AlterSchema(tabla, campo, word, QStringLiteral("INSERT")); });
            if (!undoFailure.isEmpty())
                refuse(QStringLiteral("No se ha podido eliminar el campo «%1» (%2), y ya no figura en la descripción de la "
                                      "tabla en la nube (%3). Elimínelo de nuevo.")
                           .arg(campo, failure, undoFailure));
        }
        // A conflict is reported after the schema was restored. The refresh shows the other
        // device's definition, and a new delete then works from that version.
        if (removal.outcome == CloudWriteResult::ChangedElsewhere) {
            // The cache took the other device's definition: shown, it is the version a new removal goes by.
            QueryCampos->Refresh();
            refuse(QStringLiteral("Otro dispositivo ha cambiado la definición del campo «%1» mientras usted la veía, y no "
                                  "se ha eliminado. La lista la muestra tal como está ahora: elimínela de nuevo si así lo "
                                  "desea.")
                       .arg(campo));
        }
    }
    if (!failure.isEmpty())
        refuse(QStringLiteral("No se ha podido eliminar el campo «%1» (%2). No se ha cambiado nada.").arg(campo, failure));
}
