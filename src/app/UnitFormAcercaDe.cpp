/*
 * Builds an about window: a white strip with a logo, then the name, a description, a version line,
 * an optional link, and read-only licence text. The link comes from the desktop settings. When it
 * is empty, the logo is not clickable and the link label is hidden. Logo clicks reach Image1Click
 * through the event filter. After layout, the data module applies the shared configuration, and
 * the window closes on Escape and deletes itself when closed.
 */
#include "UnitFormAcercaDe.h"

#include "CloseOnEscape.h"
#include "ComponentName.h"
#include "DesktopSettings.h"
#include "UnitDataModuleMain.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
QString fileText(const QString &name)
{
    QFile file(name);
    // A missing or unreadable file gives an empty string, so the text simply ends there.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}
}

TFormAcercaDe::TFormAcercaDe(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormAcercaDe"));
    setWindowTitle(QStringLiteral("Acerca de..."));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 480);
    setStyleSheet(QStringLiteral("QWidget#Rectangle { background: #ffffff; }"
                                 "QLabel#LabelName, QLabel#LabelVersion { color: royalblue; }"));
    // The address is read once; the logo's cursor, the link label and Image1Click all check
    // whether it is empty.
    m_makerUrl = DesktopSettings(*DataModuleMain).MakerURL();

    Rectangle = named(new QWidget(this), "Rectangle");
    Rectangle->setAttribute(Qt::WA_StyledBackground);
    Rectangle->setFixedHeight(90);
    Image1 = named(new QLabel(Rectangle), "Image1");
    Image1->setPixmap(QPixmap(QStringLiteral(":/app/logo.png")));
    // QLabel has no click signal, so its mouse releases are caught by this window's event filter.
    Image1->installEventFilter(this);
    if (!m_makerUrl.isEmpty())
        Image1->setCursor(Qt::PointingHandCursor);
    auto *strip = new QHBoxLayout(Rectangle);
    strip->setContentsMargins(16, 13, 16, 13);
    strip->addWidget(Image1);
    strip->addStretch(1);

    LayoutClient = named(new QWidget(this), "LayoutClient");
    LabelName = named(new QLabel(QStringLiteral("Fondalia Cloud"), LayoutClient), "LabelName");
    QFont nameFont = LabelName->font();
    nameFont.setPixelSize(22);
    nameFont.setBold(true);
    LabelName->setFont(nameFont);
    LabelVersion = named(new QLabel(QStringLiteral("Fondalia: contabilidad doméstica en la nube"), LayoutClient), "LabelVersion");
    LabelSV = named(new QLabel(QStringLiteral("Versión"), LayoutClient), "LabelSV");
    Label1 = named(new QLabel(m_makerUrl, LayoutClient), "Label1");
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setVisible(!m_makerUrl.isEmpty());
    for (QLabel *label : {LabelName, LabelVersion, LabelSV, Label1})
        label->setWordWrap(false);
    MemoComments = named(new QPlainTextEdit(LayoutClient), "MemoComments");
    MemoComments->setReadOnly(true);
    MemoComments->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // This is a built-in notice followed by the bundled licence text. It is replaced further down
    // if the data folder has its own file.
    MemoComments->setPlainText(QStringLiteral(
                                   "Fondalia Cloud es software libre bajo la licencia MIT: puede usarlo, copiarlo, "
                                   "modificarlo y distribuirlo libremente, conservando este aviso. Se ofrece tal "
                                   "cual, sin garantía de ninguna clase. Texto original de la licencia:\n\n")
                               + fileText(QStringLiteral(":/app/LICENSE")));
    ButtonAceptar = named(new QPushButton(QStringLiteral("Aceptar"), LayoutClient), "ButtonAceptar");
    connect(ButtonAceptar, &QPushButton::clicked, this, &TFormAcercaDe::ButtonAceptarClick);

    auto *client = new QVBoxLayout(LayoutClient);
    client->setContentsMargins(16, 12, 16, 12);
    for (QWidget *widget : std::initializer_list<QWidget *>{LabelName, LabelVersion, LabelSV, Label1})
        client->addWidget(widget);
    client->addWidget(MemoComments, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonAceptar);
    client->addLayout(buttons);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Rectangle);
    column->addWidget(LayoutClient, 1);

    // Creation: the look, the version label from its own text, and the licence of the data folder.
    DataModuleMain->SetMainConfig(this);
    // The date and time shown are the executable file's last modification time.
    const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    const QLocale locale;
    // The long time as a desktop's settings give it: without the time zone.
    const QString longTime = locale.timeFormat(QLocale::LongFormat)
                                 .remove(QRegularExpression(QStringLiteral("\\s*\\(?\\bt+\\b\\)?")))
                                 .trimmed();
    // Appends to the label's own text, giving "Versión", the version, " - ", the short date and
    // the time.
    LabelSV->setText(LabelSV->text() + QLatin1Char(' ') + DataModuleMain->sVersion + QStringLiteral(" - ")
                     + locale.toString(built.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                     + locale.toString(built.time(), longTime));
    const QString eula = DataModuleMain->sPath + QStringLiteral("eula.es.txt");
    // A file in the data folder replaces all of the built-in text, the notice included.
    if (QFileInfo::exists(eula))
        MemoComments->setPlainText(fileText(eula));
    CloseOnEscape(this);
    CenterOnScreen(this);
}

void TFormAcercaDe::ButtonAceptarClick()
{
    close();
}

void TFormAcercaDe::Image1Click()
{
    // Without an address the click does nothing, which matches the plain cursor left in place by
    // the constructor.
    if (!m_makerUrl.isEmpty())
        DataModuleMain->OpenShellFile(m_makerUrl);
}

bool TFormAcercaDe::eventFilter(QObject *watched, QEvent *event)
{
    // The click acts on release; the event is still passed on, so the label gets it as usual.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease)
        Image1Click();
    return QWidget::eventFilter(watched, event);
}
