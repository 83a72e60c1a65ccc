#include "WindowClasses.h"

#include "TFormRegistry.h"
#include "UnitFormAcercaDe.h"
#include "UnitFormCalendario.h"
#include "UnitFormConfiguracion.h"
#include "UnitFormDebugQuery.h"
#include "UnitFormHTML.h"
#include "UnitFormInforme.h"
#include "UnitFormPreview.h"

void RegisterWindowClasses()
{
    TFormRegistry::RegisterClass<TFormHTML>();
    TFormRegistry::RegisterClass<TFormAcercaDe>();
    TFormRegistry::RegisterClass<TFormCalendario>();
    TFormRegistry::RegisterClass<TFormSQLDebug>();
    TFormRegistry::RegisterClass<TQFormInforme>();
    TFormRegistry::RegisterClass<TFormPreview>();
    TFormRegistry::RegisterClass<TFormConfiguracion>();
}
