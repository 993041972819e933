// The multimedia module: the one place that links Qt Multimedia. The app
// opens it on first use (MultimediaModuleLoader).
#include "lib/app/multimedia/multimedia_module.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

namespace {

class QtMultimediaModule final : public quillo::MultimediaModule {
public:
    bool hasAudioInput() override { return !QMediaDevices::audioInputs().isEmpty(); }
    bool hasVideoInput() override { return !QMediaDevices::videoInputs().isEmpty(); }
};

}  // namespace

extern "C" Q_DECL_EXPORT quillo::MultimediaModule* quillo_multimedia_module()
{
    static QtMultimediaModule module;
    return &module;
}
