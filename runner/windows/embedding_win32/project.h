#pragma once

#include <string>
#include <vector>

namespace embedding {

// What the host hands to the engine: where the bundled data lives and the
// arguments for the application's entry point. The paths stay relative; the
// engine resolves them against the executable's folder.
class Project {
public:
    explicit Project(std::wstring dataFolder = L"data");

    const std::wstring& dataFolder() const { return dataFolder_; }
    std::wstring assetsPath() const;              // <data>\bundle
    std::wstring icuDataPath() const;             // <data>\icudtl.dat
    std::wstring applicationLibraryPath() const;  // <data>\app.so

    // Empty: the default entry point.
    const std::string& entrypoint() const { return entrypoint_; }
    void setEntrypoint(std::string name) { entrypoint_ = std::move(name); }

    const std::vector<std::string>& entrypointArguments() const { return arguments_; }
    void setEntrypointArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

private:
    std::wstring item(const wchar_t* name) const;

    std::wstring dataFolder_;
    std::string entrypoint_;
    std::vector<std::string> arguments_;
};

}  // namespace embedding
