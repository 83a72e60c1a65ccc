#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class THtmlEditor;

// The insert-image dialog of the HTML editor: an image file (referenced as "file://..." or embedded as its
// bytes) or an address, inserted at the caret with an alignment and a size, or made the background image
// of the block at the caret or of an element around it. Frees itself when closed.
class TAddImageForm : public QWidget {
    Q_OBJECT
public:
    // elements: the tag names of the block at the caret and of the elements around it, outward.
    TAddImageForm(QWidget *owner, THtmlEditor *editor, const QStringList &elements);

    QLineEdit *EditFile;
    QPushButton *ButtonBrowse;
    QLineEdit *EditUrl;
    QRadioButton *RadioCursor;
    QRadioButton *RadioLeft;
    QRadioButton *RadioRight;
    QRadioButton *RadioBackground;
    QComboBox *ElementCombo;
    QCheckBox *CheckBoxEmbed;
    QSpinBox *SpinWidth;
    QSpinBox *SpinHeight;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // The image's address as the document will hold it; empty when neither a file nor an address is given.
    // Throws std::runtime_error when a file to embed cannot be read.
    QString ImageSource() const;

public slots:
    void ButtonOKClick();
    void ButtonBrowseClick();

private:
    QPointer<THtmlEditor> m_editor;
};
