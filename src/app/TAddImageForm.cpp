/*
 * Collects an image for the HTML editor: a typed or browsed file, or an address, plus an alignment
 * or a background target, an embed flag and a size. On OK, ImageSource turns these inputs into one
 * address string. ButtonOKClick then either sets that string as the background of the element
 * chosen in the combo, or inserts it with its alignment and size. An empty source only shows a
 * message. The editor is held by a guarded pointer, so if it is gone OK just closes the window,
 * which deletes itself.
 */
#include "TAddImageForm.h"

#include "ComponentName.h"
#include "THtmlEditor.h"
#include "UnitDataModuleMain.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// Size boxes range from 0 to 10000. Zero is shown as "-", and that 0 is what insertImage receives
// when no size is given.
QSpinBox *sizeBox(QWidget *parent, const char *name)
{
    auto *box = named(new QSpinBox(parent), name);
    box->setRange(0, 10000);
    box->setSpecialValueText(QStringLiteral("-"));
    return box;
}
}

TAddImageForm::TAddImageForm(QWidget *owner, THtmlEditor *editor, const QStringList &elements)
    : QWidget(owner, Qt::Window), m_editor(editor)
{
    setObjectName(QStringLiteral("AddImageForm"));
    setWindowTitle(QStringLiteral("Insertar imagen"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(562, 367);

    EditFile = named(new QLineEdit(this), "EditFile");
    ButtonBrowse = named(new QPushButton(QStringLiteral(". . ."), this), "ButtonBrowse");
    EditUrl = named(new QLineEdit(this), "EditUrl");
    auto *align = new QGroupBox(QStringLiteral("Alinear"), this);
    RadioCursor = named(new QRadioButton(QStringLiteral("Al cursor"), align), "RadioCursor");
    RadioCursor->setChecked(true);
    RadioLeft = named(new QRadioButton(QStringLiteral("Izquierda"), align), "RadioLeft");
    RadioRight = named(new QRadioButton(QStringLiteral("Derecha"), align), "RadioRight");
    RadioBackground = named(new QRadioButton(QStringLiteral("Fondo"), align), "RadioBackground");
    ElementCombo = named(new QComboBox(align), "ElementCombo");
    ElementCombo->addItems(elements);
    // With no elements the combo has no current index (-1). The background choice is disabled
    // below, so that index is never passed on.
    ElementCombo->setCurrentIndex(elements.isEmpty() ? -1 : 0);
    ElementCombo->hide();
    RadioBackground->setEnabled(!elements.isEmpty());
    // The combo is shown only while the background choice is checked. It starts hidden because
    // RadioCursor starts checked.
    connect(RadioBackground, &QRadioButton::toggled, ElementCombo, &QComboBox::setVisible);
    CheckBoxEmbed = named(new QCheckBox(QStringLiteral("Incrustar imagen en el documento"), this), "CheckBoxEmbed");
    SpinWidth = sizeBox(this, "SpinWidth");
    SpinHeight = sizeBox(this, "SpinHeight");
    ButtonOK = named(new QPushButton(QStringLiteral("OK"), this), "ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = named(new QPushButton(QStringLiteral("Cancelar"), this), "ButtonCancel");

    auto *alignColumn = new QVBoxLayout(align);
    for (QWidget *widget : std::initializer_list<QWidget *>{RadioCursor, RadioLeft, RadioRight, RadioBackground, ElementCombo})
        alignColumn->addWidget(widget);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Archivo"), this), 0, 0, 1, 2);
    grid->addWidget(EditFile, 1, 0);
    grid->addWidget(ButtonBrowse, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("URL"), this), 2, 0, 1, 2);
    grid->addWidget(EditUrl, 3, 0, 1, 2);
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(QStringLiteral("Ancho:"), this));
    sizes->addWidget(SpinWidth);
    sizes->addWidget(new QLabel(QStringLiteral("Alto:"), this));
    sizes->addWidget(SpinHeight);
    sizes->addStretch(1);
    auto *options = new QVBoxLayout;
    options->addWidget(CheckBoxEmbed);
    options->addLayout(sizes);
    options->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(align);
    middle->addLayout(options, 1);
    grid->addLayout(middle, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    // Only the middle row takes the extra height when the window grows.
    grid->setRowStretch(4, 1);

    connect(ButtonBrowse, &QPushButton::clicked, this, &TAddImageForm::ButtonBrowseClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TAddImageForm::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
    CenterOnScreen(this);
}

void TAddImageForm::ButtonBrowseClick()
{
    // A cancelled dialog returns an empty name, which leaves the typed path as it was.
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.gif);;All Files (*)"));
    if (!file.isEmpty())
        EditFile->setText(file);
}

QString TAddImageForm::ImageSource() const
{
    // A file takes precedence: the address is used only when the file field is blank after
    // trimming.
    const QString file = EditFile->text().trimmed();
    if (file.isEmpty())
        return EditUrl->text().trimmed();
    // Embedding reads the whole file into memory and builds a data URL. Its type comes from the
    // file's name and contents, so a PNG gives data:image/png;base64, followed by the encoded
    // bytes.
    if (CheckBoxEmbed->isChecked()) {
        QFile image(file);
        // An unreadable file throws rather than returning empty, so it is not mistaken for the
        // case where no source is given.
        if (!image.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("No se puede leer el archivo %1").arg(file).toStdString());
        return QStringLiteral("data:%1;base64,%2")
            .arg(QMimeDatabase().mimeTypeForFile(file).name(), QString::fromLatin1(image.readAll().toBase64()));
    }
    if (file.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return file;
    return QStringLiteral("file://") + QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void TAddImageForm::ButtonOKClick()
{
    const QString source = ImageSource();
    if (source.isEmpty()) {
        DataModuleMain->ShowMessage(QStringLiteral("Indique un archivo o una dirección para la imagen."));
        return;
    }
    if (m_editor) {
        // In background mode the combo index is passed; it is the position of the chosen tag name
        // in the list given to the constructor. Size and alignment are not used there.
        if (RadioBackground->isChecked())
            m_editor->setBackgroundImage(ElementCombo->currentIndex(), source);
        else
            m_editor->insertImage(source, RadioLeft->isChecked() ? QStringLiteral("left")
                                          : RadioRight->isChecked() ? QStringLiteral("right") : QString(),
                                  SpinWidth->value(), SpinHeight->value());
    }
    close();
}
