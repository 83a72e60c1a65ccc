/*
 * Keeps one process-wide maker and screen-scale function in a function-local static, set by
 * Register and read by Make and GetScreenScale. Registering also gives the existing DataModuleMain
 * its window side when it has none.
 */
#include "DataModuleUi.h"

#include "UnitDataModuleMain.h"

namespace {
struct Registered {
    DataModuleUi::Maker maker;
    DataModuleUi::ScreenScaleFunction screenScale = nullptr;
};

Registered &registered()
{
    static Registered side;
    return side;
}
}

void DataModuleUi::Register(Maker maker, ScreenScaleFunction screenScale)
{
    registered() = {std::move(maker), screenScale};
    if (DataModuleMain)
        DataModuleMain->attachUi();
}

std::unique_ptr<DataModuleUi> DataModuleUi::Make(TDataModuleMain &module)
{
    const Maker &maker = registered().maker;
    return maker ? maker(module) : nullptr;
}

qreal DataModuleUi::GetScreenScale()
{
    const ScreenScaleFunction screenScale = registered().screenScale;
    return screenScale ? screenScale() : 1.0;
}
