#include "WindowClasses.h"

#include "TFormRegistry.h"
#include "UnitFormHTML.h"

void RegisterWindowClasses()
{
    TFormRegistry::RegisterClass<TFormHTML>();
}
