#include "runner/windows/embedding_win32/project.h"

namespace embedding {

Project::Project(std::wstring dataFolder) : dataFolder_(std::move(dataFolder)) {}

std::wstring Project::item(const wchar_t* name) const
{
    return dataFolder_ + L"\\" + name;
}

std::wstring Project::assetsPath() const
{
    return item(L"bundle");
}

std::wstring Project::icuDataPath() const
{
    return item(L"icudtl.dat");
}

std::wstring Project::applicationLibraryPath() const
{
    return item(L"app.so");
}

}  // namespace embedding
