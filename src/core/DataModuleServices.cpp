// Small services of the data module: queries, shell, texts, files and configuration.
#include "UnitDataModuleMain.h"

#include "DataModuleUi.h"
#include "DecimalRounding.h"
#include "IniFile.h"
#include "TDataSet.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"
#include "TFDTable.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

// Makes the query only on first use, owned by pParent and bound to the local connection. A query
// already made keeps its connection and only gets the new SQL text. The data source and the flag
// are not used.
void TDataModuleMain::SetQuery(TFDQuery *&Query, const QString &sSQL, QObject *pParent, TDataSource *, bool)
{
    if (!Query) {
        Query = new TFDQuery(pParent);
        Query->setConnection(FDConnectionLocal);
    }
    Query->setSQL(sSQL);
}

bool TDataModuleMain::OpenShellFile(const QString &filename)
{
    // Without a window side this answers false, where the members that go through ui() throw.
    return m_ui && m_ui->OpenShellFile(filename);
}

void TDataModuleMain::ShellCmd(const QString &)
{
}

QString TDataModuleMain::qLocalize(const QString &sText, const QString &)
{
    return sText;
}

// sToken is a regular expression, matched without regard to case. Each match found in the original
// text replaces the first case-insensitive occurrence of that text still in result. Example: text
// "a<b>c<B>", token "<b>", new value "" gives "ac<B>" and then "ac".
QString TDataModuleMain::RemoveTag(const QString &sText, const QString &sToken, const QString &sNewValue)
{
    QString result = sText;
    const QRegularExpression pattern(sToken, QRegularExpression::CaseInsensitiveOption);
    auto matches = pattern.globalMatch(sText);
    while (matches.hasNext()) {
        const QString found = matches.next().captured(0);
        const int at = result.indexOf(found, 0, Qt::CaseInsensitive);
        if (at >= 0)
            result.replace(at, found.size(), sNewValue);
    }
    return result;
}

void TDataModuleMain::qSaveFile(const QString &sFileName, const QString &sText)
{
    QFile file(sFileName);
    // Overwrites any existing file; throws std::runtime_error when it cannot be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("No se puede escribir el archivo %1").arg(sFileName).toStdString());
    file.write(sText.toUtf8());
}

// Replaces each "[FieldName]" in the text with the current record's value as a string, matching
// with case. Placeholders that name no field stay as they are.
QString TDataModuleMain::FillVars(TDataSet *pQuery, const QString &sText)
{
    QString result = sText;
    TFields *fields = pQuery->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField *field = fields->Fields(i);
        result.replace(QLatin1Char('[') + field->FieldName() + QLatin1Char(']'), field->AsString());
    }
    return result;
}

// Every non-empty line of the Series field that occurs in sIDP is a candidate, and the last such
// line wins. Example: lines "A" and "AB" with sIDP "AB12" give "AB". Empty when Configuracion is
// closed, has no Series field or no line matches.
QString TDataModuleMain::GetSerie(const QString &sIDP)
{
    TField *series = Configuracion->Active() ? Configuracion->FindField(QStringLiteral("Series")) : nullptr;
    if (!series)
        return QString();
    QString result;
    for (const QString &line : series->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (!line.isEmpty() && sIDP.contains(line))
            result = line;
    }
    return result;
}

// Copies into pD's current record each field pO has of the same name, except autoincrement fields.
// A field is skipped when its name occurs anywhere in sFieldIgnore, so "IDCLIENTE" also skips a
// field named "ID".
void TDataModuleMain::FillInDataSet(TDataSet *pO, TDataSet *pD, const QString &sFieldIgnore)
{
    TFields *fields = pD->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField *target = fields->Fields(i);
        TField *source = pO->FindField(target->FieldName());
        if (source && !sFieldIgnore.contains(target->FieldName()) && target->DataType() != TFieldType::ftAutoInc)
            target->setValue(source->Value());
    }
}

QString TDataModuleMain::ReadIniFile(const QString &sSection, const QString &sKey, const QString &sDefault)
{
    // sPath is joined directly to the file name, so it must end with a separator.
    return IniFile(sPath + QStringLiteral("cfg.ini")).ReadString(sSection, sKey, sDefault);
}

void TDataModuleMain::WriteIniFile(const QString &sSection, const QString &sKey, const QString &sValue)
{
    IniFile ini(sPath + QStringLiteral("cfg.ini"));
    ini.WriteString(sSection, sKey, sValue);
    ini.UpdateFile();
}

double TDataModuleMain::qRound(double dValue, int ndigits)
{
    // Ties are judged with the tolerance, so 1.005 at 2 digits gives 1.01.
    return DecimalRoundDouble(dValue, ndigits, RoundHalfAwayFromZero);
}

void TDataModuleMain::qDebugQuery(TDataSet *DS)
{
    ui().qDebugQuery(DS);
}

QString TDataModuleMain::qPreview(const QString &sReportFile, bool bExport, const QString &sExportFile,
                                  const QString &sFilter, bool bPreview, int nQueries, const QList<TDataSet *> &pQueries,
                                  bool bPrintDialog)
{
    ui().qPreview(sReportFile, bExport, sExportFile, sFilter, bPreview, nQueries, pQueries, bPrintDialog);
    // The window side gives no result, so the answer is always empty.
    return QString();
}
