/*
 * Registers the seven form classes with the registry that creates windows by class name, and the
 * five entity lists through TQDBFormList's own registration. It then hands ownership of a
 * FondaliaWindows instance to ApplicationWindows.
 */
#include "WindowClasses.h"

#include "FondaliaWindows.h"
#include "TFormRegistry.h"
#include "UnitFormAcercaDe.h"
#include "UnitFormCalendario.h"
#include "UnitFormConfiguracion.h"
#include "UnitFormDebugQuery.h"
#include "UnitFormHTML.h"
#include "UnitFormInforme.h"
#include "UnitFormPreview.h"
#include "UnitQDBFormListConceptos.h"
#include "UnitQDBFormListCuentas.h"
#include "UnitQDBFormListDiario.h"
#include "UnitQDBFormListDiarioProgramado.h"
#include "UnitQDBFormListRemitentes.h"

#include <memory>

void RegisterWindowClasses()
{
    TFormRegistry::RegisterClass<TFormHTML>();
    TFormRegistry::RegisterClass<TFormAcercaDe>();
    TFormRegistry::RegisterClass<TFormCalendario>();
    TFormRegistry::RegisterClass<TFormSQLDebug>();
    TFormRegistry::RegisterClass<TQFormInforme>();
    TFormRegistry::RegisterClass<TFormPreview>();
    TFormRegistry::RegisterClass<TFormConfiguracion>();
    // List windows go through TQDBFormList::RegisterClass rather than TFormRegistry.
    TQDBFormList::RegisterClass<TQDBFormListDiario>();
    TQDBFormList::RegisterClass<TQDBFormListDiarioProgramado>();
    TQDBFormList::RegisterClass<TQDBFormListConceptos>();
    TQDBFormList::RegisterClass<TQDBFormListRemitentes>();
    TQDBFormList::RegisterClass<TQDBFormListCuentas>();
    // The unique pointer passes ownership of the instance to ApplicationWindows.
    ApplicationWindows::Install(std::make_unique<FondaliaWindows>());
}
