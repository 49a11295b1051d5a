#include "phone/usb_phone_source.h"

#include "foundation/l10n/l10n.h"
#include "phone/phone_model.h"
#include "phone/phone_temporary_files.h"
#include "phone/tool_process.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"

#include <QRegularExpression>

namespace pictavo {

namespace {

constexpr std::chrono::milliseconds toolTimeout{10000};

// A device identifier as idevice_id prints it: hex digits and dashes, never anything a tool reads as an option.
bool isDeviceId(const QString& id) {
  static const QRegularExpression form(QStringLiteral("\\A[0-9A-Fa-f][0-9A-Fa-f-]{7,63}\\z"));
  return form.match(id).hasMatch();
}

std::optional<QString> tool(const QProcessEnvironment& environment, const char* name) {
  return firstExecutable(inSearchPath(environment.value(QStringLiteral("PATH")), QString::fromLatin1(name)));
}

QString toolSentence(const std::expected<ToolOutput, ToolError>& ran) {
  if (!ran) {
    switch (ran.error().kind) {
      case ToolError::Kind::timedOut: return L10n::localized(QStringLiteral("The phone didn't answer in time."));
      case ToolError::Kind::tooMuchOutput:
        return L10n::localized(QStringLiteral("The phone's tool sent far more than expected and was stopped."));
      case ToolError::Kind::launch: break;
    }
    return ran.error().text;
  }
  const QString text = QString::fromUtf8(ran->error).trimmed();
  return text.isEmpty() ? L10n::localized(QStringLiteral("The phone's screen couldn't be read.")) : text;
}

}  // namespace

PhoneDeviceSource::PhoneDeviceSource(const QProcessEnvironment& environment, double listInterval,
                                     double previewInterval)
    : StillsPhoneSource(previewInterval),
      listTool_(tool(environment, "idevice_id")),
      infoTool_(tool(environment, "ideviceinfo")),
      screenshotTool_(tool(environment, "idevicescreenshot")) {
  if (!listTool_) {
    markListed();
    return;
  }
  refresh();
  startListing(listInterval, [this] { refresh(); });
}

bool PhoneDeviceSource::toolsInstalled(const QProcessEnvironment& environment) {
  return tool(environment, "idevice_id") && tool(environment, "idevicescreenshot");
}

PhoneDevice::Kind PhoneDeviceSource::kindOf(const QString& deviceClass, const QString& name,
                                            std::optional<QSize> pixelSize) {
  if (deviceClass == QLatin1String("iPad") || name.contains(QLatin1String("iPad"), Qt::CaseInsensitive)) {
    return PhoneDevice::Kind::iPad;
  }
  if (pixelSize && pixelSize->width() > 0 && pixelSize->height() > 0) {
    const double ratio =
        double(std::max(pixelSize->width(), pixelSize->height())) / std::min(pixelSize->width(), pixelSize->height());
    if (ratio < 1.65) return PhoneDevice::Kind::iPad;
  }
  return PhoneDevice::Kind::iPhone;
}

void PhoneDeviceSource::sizeLearned(PhoneDevice& device) const {
  const auto known = info_.find(device.id);
  device.kind = kindOf(known != info_.end() ? known->second.deviceClass : QString(), device.name, device.pixelSize);
}

void PhoneDeviceSource::refresh() {
  if (listing_) return;
  listing_ = true;
  std::weak_ptr<int> life = life_;
  runToolAsync(*listTool_, {QStringLiteral("-l")}, toolTimeout, [this, life](std::expected<ToolOutput, ToolError> ran) {
    if (life.expired()) return;
    if (!ran || ran->status != 0) {
      listing_ = false;
      return markListed();
    }
    QStringList ids;
    const QStringList lines = QString::fromUtf8(ran->output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A few lines past the phones that may be listed are read, the rest not at all.
    for (const QString& line : lines.first(std::min<qsizetype>(lines.size(), 4 * maxListedPhones))) {
      const QString id = line.trimmed();
      if (isDeviceId(id) && !ids.contains(id)) ids << id;
      // Each new phone costs two runs of ideviceinfo.
      if (ids.size() == maxListedPhones) break;
    }
    learnInfo(ids);
  });
}

void PhoneDeviceSource::learnInfo(const QStringList& ids) {
  QStringList unknown;
  for (const QString& id : ids) {
    if (!info_.contains(id)) unknown << id;
  }
  if (unknown.isEmpty() || !infoTool_) return publish(ids);
  // Name and class of each new phone, two questions each; the listing is published when all have answered.
  auto left = std::make_shared<int>(int(unknown.size()) * 2);
  auto learned = std::make_shared<std::map<QString, Info>>();
  std::weak_ptr<int> life = life_;
  for (const QString& id : unknown) {
    for (const char* key : {"DeviceName", "DeviceClass"}) {
      const bool isName = QLatin1String(key) == QLatin1String("DeviceName");
      runToolAsync(*infoTool_, {QStringLiteral("-u"), id, QStringLiteral("-k"), QString::fromLatin1(key)}, toolTimeout,
                   [this, life, ids, id, isName, left, learned](std::expected<ToolOutput, ToolError> ran) {
                     if (life.expired()) return;
                     if (ran && ran->status == 0) {
                       const QString value = cleanPhoneName(QString::fromUtf8(ran->output), QString());
                       (isName ? (*learned)[id].name : (*learned)[id].deviceClass) = value;
                     }
                     if (--*left > 0) return;
                     for (auto& [learnedId, info] : *learned) info_[learnedId] = info;
                     publish(ids);
                   });
    }
  }
}

void PhoneDeviceSource::publish(const QStringList& ids) {
  listing_ = false;
  markListed();
  std::vector<PhoneDevice> fresh;
  for (const QString& id : ids) {
    const Info info = info_.contains(id) ? info_.at(id) : Info{};
    PhoneDevice device;
    device.id = id;
    device.name =
        info.name.isEmpty() ? (info.deviceClass.isEmpty() ? QStringLiteral("iPhone") : info.deviceClass) : info.name;
    device.kind = kindOf(info.deviceClass, device.name, std::nullopt);
    fresh.push_back(device);
  }
  applyDevices(std::move(fresh));
}

void PhoneDeviceSource::show(const PhoneDevice& device, ShowCompletion completion) {
  hide();
  if (!screenshotTool_) {
    return completion(PhoneError{PhoneError::Kind::failed,
                                 L10n::localized(QStringLiteral("idevicescreenshot isn't installed. Install it with "
                                                                "sudo apt install libimobiledevice-utils."))});
  }
  beginShowing(device, std::move(completion));
}

void PhoneDeviceSource::screenshot(const PhoneDevice& device, ScreenshotCompletion completion) {
  if (!screenshotTool_) return completion(std::nullopt, std::nullopt);
  const auto made = PhoneTemporaryFiles::newFile(".png");
  if (!made) return completion(std::nullopt, PhoneError{PhoneError::Kind::failed, made.error()});
  const std::filesystem::path file = *made;
  runToolAsync(*screenshotTool_, {QStringLiteral("-u"), device.id, QString::fromStdString(file.string())},
               toolTimeout, [file, completion = std::move(completion)](std::expected<ToolOutput, ToolError> ran) {
                 if (!ran || ran->status != 0) {
                   std::error_code ignored;
                   std::filesystem::remove(file, ignored);
                   return completion(std::nullopt, PhoneError{PhoneError::Kind::failed, toolSentence(ran)});
                 }
                 runOnToolQueue([file, completion] {
                   // Whatever the tool left in the private folder is read only as a regular file: never a FIFO, a
                   // device or a file past a screenshot's size.
                   const auto bytes = FileOps::readFile(file, phoneScreenshotLimit);
                   QImage image = bytes ? decodePhoneScreenshot(QByteArray::fromStdString(*bytes)) : QImage();
                   std::error_code ignored;
                   std::filesystem::remove(file, ignored);
                   MainQueue::async([completion, image = std::move(image)] {
                     if (image.isNull()) return completion(std::nullopt, std::nullopt);
                     completion(image, std::nullopt);
                   });
                 });
               });
}

}  // namespace pictavo
