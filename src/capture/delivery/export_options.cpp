#include "capture/delivery/export_options.h"

#include "foundation/settings/app_settings.h"

namespace pictavo {

ExportOptions ExportOptions::fromSettings(const AppSettings& settings) {
  ExportOptions options;
  options.folder = settings.saveFolder();
  options.format = settings.imageFormat();
  options.template_ = settings.filenameTemplate();
  options.fullResolution = settings.saveFullResolution();
  options.compression = CompressionSettings::imageCompression(settings);
  options.sRGB = settings.convertToSRGB();
  return options;
}

}  // namespace pictavo
