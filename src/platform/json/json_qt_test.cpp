#include "platform/json/json_qt.h"
#include "platform/testing/hostile_json.h"

#include <gtest/gtest.h>

#include <time.h>

namespace pictavo {
namespace {

using json::Json;

TEST(JsonQtTest, DatesAreSecondsSinceTheStartOf2001Utc) {
  const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  EXPECT_EQ(json::secondsSinceReferenceDate(reference), 0.0);
  EXPECT_EQ(json::secondsSinceReferenceDate(reference.addMSecs(1500)), 1.5);
  EXPECT_EQ(json::secondsSinceReferenceDate(reference.addSecs(-60)), -60.0);
  EXPECT_EQ(Json(reference.addSecs(86400)).dump(), "86400.0");
  EXPECT_EQ(Json(1.25).get<QDateTime>(), reference.addMSecs(1250));
  EXPECT_FALSE(json::dateFromReferenceSeconds(std::numeric_limits<double>::infinity()).isValid());
  EXPECT_FALSE(json::dateFromReferenceSeconds(1e300).isValid());
}

TEST(JsonQtTest, UuidsAreWrittenUpperCaseAndReadOnlyInTheirExactForm) {
  const QUuid uuid = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
  EXPECT_EQ(Json(uuid).dump(), "\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"");
  const std::pair<const char*, bool> cases[] = {
      {"6F9619FF-8B86-D011-B42D-00C04FC964FF", true},
      {"6f9619ff-8b86-d011-b42d-00c04fc964ff", true},
      {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", false},
      {"6F9619FF8B86D011B42D00C04FC964FF", false},
      {"6F9619FF-8B86-D011-B42D-00C04FC964FG", false},
      {"6F9619FF-8B86-D011-B42D-00C04FC964F", false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(json::parseUuid(text).has_value(), valid) << text;
}

TEST(JsonQtTest, GeometryUsesNestedArrays) {
  const Json rect = QRectF(1, 2, 3.5, 4);
  EXPECT_EQ(rect.dump(), "[[1.0,2.0],[3.5,4.0]]");
  EXPECT_EQ(rect.get<QRectF>(), QRectF(1, 2, 3.5, 4));
  EXPECT_THROW(Json::parse("[1,2,3]").get<QPointF>(), Json::type_error);
  EXPECT_THROW(Json::parse("[[1,2]]").get<QRectF>(), Json::type_error);
}

TEST(JsonQtTest, OptionalsAreLeftOutWhenAbsentAndNullReadsAsAbsent) {
  Json object = Json::object();
  json::putOptional(object, "title", std::optional<QString>());
  json::putOptional(object, "scale", std::optional<double>(2.0));
  EXPECT_EQ(json::dump(object), R"({"scale":2.0})");
  EXPECT_EQ(json::getOptional<QString>(Json::parse(R"({"title":null})"), "title"), std::nullopt);
  EXPECT_EQ(json::getOptional<double>(object, "scale"), 2.0);
  EXPECT_THROW(json::getOptional<double>(Json::parse(R"({"scale":"x"})"), "scale"), Json::type_error);
}

TEST(JsonQtTest, SlashesAreEscapedOnlyWhenAsked) {
  const Json object = {{"path", "a/b"}, {"k", "\"/\""}};
  EXPECT_EQ(json::dump(object), R"({"k":"\"/\"","path":"a/b"})");
  EXPECT_EQ(json::dumpEscapingSlashes(object), R"({"k":"\"\/\"","path":"a\/b"})");
  EXPECT_EQ(Json::parse(json::dumpEscapingSlashes(object)), object);
}

TEST(JsonQtTest, KeysAreSortedByCodePoint) {
  Json object = Json::object();
  object["b"] = 1;
  object["B"] = 2;
  object["\xc3\xa9"] = 3;  // é sorts after every ASCII key
  object["a"] = 4;
  EXPECT_EQ(json::dump(object), "{\"B\":2,\"a\":4,\"b\":1,\"\xc3\xa9\":3}");
}

TEST(JsonQtTest, ParseNeverThrows) {
  EXPECT_TRUE(json::parse("{\"a\":").is_discarded());
  EXPECT_EQ(json::parse("[1]"), Json::array({1}));
}

TEST(JsonQtTest, LimitsStopTheParseAtTheFirstValuePastThem) {
  const json::ParseLimits limits{.depth = 3, .values = 8, .listKey = "items", .listItems = 2};
  const struct {
    const char* text;
    std::optional<json::ParseRefusal> refusal;
  } rows[] = {
      {R"({"a":[[1]]})", std::nullopt},
      {R"({"a":[[[1]]]})", json::ParseRefusal::pastLimit},
      {R"([1,2,3,4,5,6,7])", std::nullopt},
      {R"([1,2,3,4,5,6,7,8])", json::ParseRefusal::pastLimit},
      {R"({"items":[{},[]],"other":[1,2,3]})", std::nullopt},
      {R"({"items":[{},[],0]})", json::ParseRefusal::pastLimit},
      {R"({"z":{"items":[1,2,3]}})", std::nullopt},  // only the top-level list is counted
      {R"({"items":[1,2)", json::ParseRefusal::notJSON},
  };
  for (const auto& row : rows) {
    const auto parsed = json::parse(std::string_view(row.text), limits);
    EXPECT_EQ(parsed ? std::nullopt : std::optional(parsed.error()), row.refusal) << row.text;
  }
}

TEST(JsonQtTest, ARecordPastItsLimitsReadsAsMalformed) {
  using namespace testsupport;
  const std::string good = R"({"kind":"area","rect":[[1,2],[3,4]]})";
  const struct {
    const char* name;
    std::string text;
    bool accepted;
  } rows[] = {
      {"good", good, true},
      {"nested 100,000 deep", withMember(good, "x", nestedJson(100'000)), false},
      {"nested to the limit", withMember(good, "x", nestedJson(json::recordLimits.depth - 2)), true},
      {"huge array", withMember(good, "x", arrayJson(5'000'000)), false},
      {"one value past the count", withMember(good, "x", arrayJson(json::recordLimits.values - 9)), false},
      {"at the count", withMember(good, "x", arrayJson(json::recordLimits.values - 10)), true},
      {"broken", good.substr(1), false},
  };
  for (const auto& row : rows) {
    const Json parsed = json::parseOrDiscarded(row.text, json::recordLimits);
    EXPECT_EQ(!parsed.is_discarded(), row.accepted) << row.name;
  }
}

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A harness with a limit, not a timing: a parse that scans each array again whenever one of its items closes
// needs minutes of processor time here, a linear one well under a second even with the sanitizers.
TEST(JsonQtTest, ABoundedParseOfALongArrayOfObjectsCostsTimeInProportionToItsText) {
  constexpr std::size_t items = 60'000;
  std::string text = "{\"lines\":[";
  for (std::size_t i = 0; i < items; ++i) text += i ? ",{\"t\":1}" : "{\"t\":1}";
  text += "]}";
  const double before = threadCpuSeconds();
  json::ParseLimits limits;
  limits.values = 1'000'000;
  const auto parsed = json::parse(std::string_view(text), limits);
  const double spent = threadCpuSeconds() - before;
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->at("lines").size(), items);
  EXPECT_LT(spent, 20.0);
}

TEST(JsonQtTest, ABoundedParseBuildsWhatTheUnboundedOneBuilds) {
  const char* text = R"({"a":[1,-2,3.5,true,null,"x\u00e9",{"b":[]},{}],"c":{"d":{"e":"f"}},"a2":18446744073709551615})";
  EXPECT_EQ(json::parse(std::string_view(text), json::ParseLimits{}).value(), json::parse(text));
  EXPECT_EQ(json::parse(std::string_view("7"), json::ParseLimits{}).value(), Json(7));
  EXPECT_EQ(json::parse(std::string_view("[1] 2"), json::ParseLimits{}).error(), json::ParseRefusal::notJSON);
  EXPECT_EQ(json::parse(std::string_view(""), json::ParseLimits{}).error(), json::ParseRefusal::notJSON);
}

TEST(JsonQtTest, AFileIsReadNoFurtherThanItsBound) {
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(file);
  std::fputs("[1,2] trailing", file);
  std::rewind(file);
  EXPECT_EQ(json::parse(file, 5, {}).value(), Json::array({1, 2}));
  std::rewind(file);
  EXPECT_EQ(json::parse(file, 4, {}).error(), json::ParseRefusal::notJSON);
  std::fclose(file);
}

}  // namespace
}  // namespace pictavo
