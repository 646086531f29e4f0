// The controller-model table of the shared code: the codes and names that
// the SROM map, the log and the template warning print, and the agreement of
// its editor fields with the controller list and the models the editor
// builds today.
#include "controller_models.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "device.h"
#include "device_list.h"
#include "qs6601.h"
#include "qs6700.h"
#include "qs6900_family.h"
#include "support/model_fixture.h"

using namespace srom;
using namespace tessera;

namespace {

TEST(ControllerModels, TheEightCodesWithTheirNamesAndKinds) {
  // The two names differ in detail: the four QS6950 codes share one map_name, while template_name
  // splits them into revision pairs.
  struct Row {
    std::uint16_t code;
    const char* map_name;
    const char* template_name;
    bool cardbus, dual_function, magic;
  };
  const Row rows[] = {
      {0x0009, "QS6700", "QS6700", false, false, false},
      {0x0014, "QS6601", "QS6601", false, false, false},
      {0x0019, "QS6800", "QS6800", true, false, false},
      {0x2019, "QS6900", "QS6900", true, false, true},
      {0x4019, "QS6950", "QS6900 Rev 4.0/Rev 4.1", true, true, true},
      {0x4119, "QS6950", "QS6900 Rev 4.0/Rev 4.1", true, true, true},
      {0x4819, "QS6950", "QS6950 Rev 4.8/Rev 4.9", true, true, true},
      {0x4919, "QS6950", "QS6950 Rev 4.8/Rev 4.9", true, true, true},
  };
  // Rows are matched by position, so the order of the table is checked too. The size must agree
  // first, or the loop would index past the shorter one.
  ASSERT_EQ(ControllerModels().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const ControllerModel& model = ControllerModels()[i];
    const Row& row = rows[i];
    SCOPED_TRACE(row.template_name);
    EXPECT_EQ(model.code, row.code);
    EXPECT_STREQ(model.map_name, row.map_name);
    EXPECT_STREQ(model.template_name, row.template_name);
    EXPECT_EQ(model.cardbus, row.cardbus);
    EXPECT_EQ(model.dual_function, row.dual_function);
    EXPECT_EQ(model.magic, row.magic);
    // Comparing addresses shows that FindModel returns the table's own entry, and that no earlier
    // entry has the same code.
    EXPECT_EQ(FindModel(row.code), &model);
    EXPECT_EQ(IsCardBusDev(row.code), row.cardbus ? 1 : 0);
    EXPECT_EQ(IsDualFuncDev(row.code), row.dual_function ? 1 : 0);
    EXPECT_EQ(IsMagicDev(row.code), row.magic ? 1 : 0);
  }
}

// 0x0119 shares its low byte with the 0x19 codes, yet must not be taken for one of them: the whole
// 16 bits count.
TEST(ControllerModels, AnUnknownCodeHasNoModelAndNoKind) {
  for (const std::uint16_t code : {0x0000, 0x0025, 0x0119, 0xFFFF}) {
    EXPECT_EQ(FindModel(code), nullptr) << std::hex << code;
    EXPECT_EQ(IsCardBusDev(code) + IsDualFuncDev(code) + IsMagicDev(code), 0);
  }
}

TEST(ControllerModels, DeviceId0019IsNamedByItsRevision) {
  // 0x1F and 0x20 lie on the two sides of the step from 0x0019 to 0x2019. Revision 0x41 becomes
  // the high byte of 0x4119, but 0x42 has no code of its own and falls back to 0x2019.
  const struct {
    std::uint8_t revision;
    std::uint16_t code;
  } cases[] = {{0x00, 0x0019}, {0x1F, 0x0019}, {0x20, 0x2019}, {0x40, 0x4019},
               {0x41, 0x4119}, {0x42, 0x2019}, {0x48, 0x4819}, {0x49, 0x4919}};
  // The revision is printed as an int, because a std::uint8_t would come out as a character.
  for (const auto& c : cases) EXPECT_EQ(CodeForRevision(c.revision), c.code) << int{c.revision};
}

using ControllerModelsInTheEditor = ModelFixture;

// The editor lists its controllers and builds their models from prototypes
// of its own; the table carries the same codes, names and families.
TEST_F(ControllerModelsInTheEditor, ListTheEditorsCodesAndNamesInItsOrder) {
  ASSERT_EQ(DeviceNames.size(), ControllerModels().size() + 1);  // and the end record
  for (std::size_t i = 0; i < ControllerModels().size(); ++i) {
    const ControllerModel& model = ControllerModels()[i];
    EXPECT_EQ(DeviceNames[i].code, model.code);
    EXPECT_EQ(DeviceNames[i].name, model.editor_name);
  }
  EXPECT_TRUE(DeviceNames.back().name.empty());
}

TEST_F(ControllerModelsInTheEditor, NameTheFamilyOfTheModelTheEditorBuilds) {
  for (const ControllerModel& model : ControllerModels()) {
    SCOPED_TRACE(model.editor_name);
    const std::unique_ptr<Device> device = MakeDevice(model.code, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->code, model.code);
    EXPECT_EQ(std::string(device->name), model.editor_name);
    const Device& built = *device;
    switch (model.family) {
      case ControllerFamily::QS6601:
        EXPECT_EQ(typeid(built), typeid(QS6601));
        break;
      case ControllerFamily::QS6700:
        EXPECT_EQ(typeid(built), typeid(QS6700));
        break;
      case ControllerFamily::QS6800:
        EXPECT_EQ(typeid(built), typeid(QS6800));
        break;
      case ControllerFamily::QS6900:
        EXPECT_EQ(typeid(built), typeid(QS6900));
        break;
      case ControllerFamily::QS6950:
        EXPECT_EQ(typeid(built), typeid(QS6950));
        break;
    }
  }
}

}  // namespace
