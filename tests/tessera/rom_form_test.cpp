// Decoding images into the editor state and rebuilding them: the ID block,
// the CIS pointer, the dual-function fields, the header, the shared leaves,
// the size questions, the CRC placement by layout, and the read of a board.
#include <gtest/gtest.h>

#include <span>

#include "crc.h"
#include "dev.h"
#include "editor_state.h"
#include "idblock.h"
#include "platform/platform.h"
#include "platform/sim/sim_machine.h"
#include "qs6900_family.h"
#include "support/model_fixture.h"
#include "support/sim_lab.h"
#include "switch.h"

using namespace tessera;

namespace {

// Holds what GetROMForm and WriteROMForm work on: the flags, the record and the controllers. The
// record only points at the device list, which the fixture owns. ResetState leaves the record
// without controllers, so a test calls Controllers after it, then decodes or rebuilds and checks
// the state, the bytes and the text in ui. Answers to expected questions are queued in ui before
// the call that asks them.
class RomForm : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    ResetState();
  }
  // The editor flags and the record as the shell leaves them before a read.
  void ResetState() {
    ui.Clear();
    flags = {};
    // InitROMInfo sets info.devices to null, so the controllers are detached until Controllers
    // runs again.
    InitROMInfo(info);
  }
  void TearDown() override {
    devices.clear();
    ModelFixture::TearDown();
  }

  // Controllers of the given codes, as Read Device makes them.
  void Controllers(std::initializer_list<std::uint16_t> codes) {
    // New objects replace the old ones, so no media or handles from an earlier decode or build
    // carry over.
    devices.clear();
    for (std::uint16_t code : codes) devices.push_back(MakeDevice(code, 0));
    // The record gets the address of the list itself, so later changes to devices are seen without
    // setting it again.
    info.devices = &devices;
  }

  DeviceList devices;
  RomStr info;
  EditorFlags flags;
};

// Header bytes 18-25 and a controller table of one entry pointing at 30.
void Header(SromImage& image, int count = 1) {
  image[18] = 4;
  image[19] = static_cast<std::uint8_t>(count);
  const IeeeAddr address = {0x00, 0x00, 0xF8, 0x12, 0x34, 0x56};
  std::copy(address.begin(), address.end(), image.begin() + 20);
  // An entry takes three bytes: the device number, then the leaf offset with its low byte first.
  // The table ends before 26 + 3 * count and the leaf starts one byte after that: at 30 for one
  // controller, at 33 for two. All entries point at the same leaf.
  for (int i = 0; i < count; ++i) {
    image[26 + 3 * i] = 0;
    // Only the low offset byte is written. The high byte at 28 + 3 * i keeps the zero of a fresh
    // image, which is right while the offset stays below 256.
    image[27 + 3 * i] = static_cast<std::uint8_t>(27 + 3 * count);
  }
}

// Keeps the low eight bits of each value. The caller makes sure that the bytes end inside the
// image.
void Put(SromImage& image, std::size_t at, std::initializer_list<int> bytes) {
  for (int byte : bytes) image[at++] = static_cast<std::uint8_t>(byte);
}

// Words go in low byte first and the low half of the pointer comes first, so 0xF0001237 lies at
// bytes 4-7 as 37 12 00 F0.
void IdBlock(SromImage& image, std::uint16_t vendor, std::uint16_t subsystem, std::uint32_t cis) {
  PutWord(image, 0, vendor);
  PutWord(image, 2, subsystem);
  PutWord(image, 4, static_cast<std::uint16_t>(cis & 0xFFFF));
  PutWord(image, 6, static_cast<std::uint16_t>(cis >> 16));
  // The CRC is taken from the image as it stands now, so a test that wants other ID block bytes
  // puts them in before this call, as DualFunctionFieldsRoundTrip does.
  image[16] = IDCRC(image);
}

// Covers bytes 0-125 and stores the result in the word after them. Call it after the last change
// to those bytes, or the CRC no longer fits them.
void PlainCrc(SromImage& image) {
  PutWord(image, 126, ROMCRC(std::span(image).first(126)));
}

// A QS6900 leaf: Powerup & Dynamic Autosense, one TP medium with its port words.
constexpr std::initializer_list<int> kQS6900Leaf = {0x00, 0x08, 1,    0x86, 2,
                                                    0x00, 0x0F, 0x01, 0x0A, 0x00};

TEST_F(RomForm, ImageWithIdBlockAndRomCisPointerRebuildsToTheSameBytes) {
  SromImage image{};
  IdBlock(image, 0x1234, 0x5678, 0xF0001237);
  Header(image);
  Put(image, 30, kQS6900Leaf);
  PlainCrc(image);
  Controllers({0x2019});
  // GetROMForm may write into the image it decodes, as the CardBus test shows for byte 4, so a
  // copy is decoded and the original stays fit for the comparison at the end.
  SromImage decoded = image;
  ASSERT_EQ(GetROMForm(flags, decoded, info), 1) << ui.Text();
  EXPECT_EQ(ui.Text(), "");
  EXPECT_EQ(info.subVendorId, 0x1234);
  EXPECT_EQ(info.subSystemId, 0x5678);
  EXPECT_EQ(flags.EnableIDBlock, 1);
  EXPECT_EQ(flags.CISSupp, 1);
  EXPECT_EQ(flags.SROMTuples, 0);
  // The pointer 0xF0001237 splits into three parts: the low three bits, 7, select the expansion
  // ROM, the top four bits, Fh, give image 15, and the bits between give offset 1230h.
  EXPECT_EQ(info.cisRomOffset, 0x00001230u);
  EXPECT_EQ(info.cisRomImage, 15);
  EXPECT_EQ(info.formatVersion, 4);
  EXPECT_EQ(info.ieeeAddress, (IeeeAddr{0x00, 0x00, 0xF8, 0x12, 0x34, 0x56}));
  EXPECT_EQ(flags.MinFormat, 4);
  ASSERT_EQ(devices[0]->media.size(), 1u);
  // The port word is stored low byte first: the leaf bytes 0F 01 become 0x010F.
  EXPECT_EQ(devices[0]->media[0]->GetGPPC(), 0x010F);

  SromImage rebuilt{};
  ASSERT_EQ(WriteROMForm(flags, info, rebuilt), 1) << ui.Text();
  // Compares the whole image, so the CRC words and the unused bytes have to match as well.
  EXPECT_EQ(rebuilt, image);
}

TEST_F(RomForm, CisPointerByAddressSpace) {
  struct Case {
    std::uint32_t cis;
    int tuplesInSrom;
    std::uint32_t romOffset;
    int romImage;
    std::uint16_t ethOffset;
  };
  // The low three bits name the address space: 7 is the expansion ROM, while 2 and 3 lead to the
  // SROM here. The expected SROM offsets fit (byte 5 - 40h) * 8: 50h gives 80h and 40h gives 0.
  const Case cases[] = {
      {0x00000007, 0, 0, 0, 0},
      {0xF0001237, 0, 0x1230, 15, 0},
      {0x00005002, 1, 0, 0, 0x80},
      {0x00004003, 1, 0, 0, 0},  // byte 5 = 40h: offset 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cis);
    // A decode leaves its results in flags and info, so without this the tuple flag or ROM offset
    // of one case could pass for the result of the next.
    ResetState();
    SromImage image{};
    IdBlock(image, 0x1011, 0x0001, c.cis);
    Header(image);
    Put(image, 30, kQS6900Leaf);
    Controllers({0x2019});
    ASSERT_EQ(GetROMForm(flags, image, info), 1) << ui.Text();
    EXPECT_EQ(flags.SROMTuples, c.tuplesInSrom);
    EXPECT_EQ(info.cisRomOffset, c.romOffset);
    EXPECT_EQ(info.cisRomImage, c.romImage);
    EXPECT_EQ(info.ethTuplesOffset, c.ethOffset);
    SromImage rebuilt{};
    ui.answers = {false};  // a 1K image with tuples in the SROM becomes a 4K one
    ASSERT_EQ(WriteROMForm(flags, info, rebuilt), 1);
    // Joins the two words in the order IdBlock stores them, low half at 4 and high half at 6.
    EXPECT_EQ(GetWord(rebuilt, 4) | (GetWord(rebuilt, 6) << 16), c.cis);
  }
}

TEST_F(RomForm, NullIdBlockWithoutTheEditFlagAsksNothingAndRebuildsNone) {
  SromImage image{};
  Put(image, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Header(image);
  Put(image, 30, kQS6900Leaf);
  Controllers({0x2019});
  // The image has no ROM CRC and the decode still reports nothing. That check is made in
  // GetROMCont, when a board is read.
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  EXPECT_EQ(ui.Text(), "");
  EXPECT_EQ(flags.EnableIDBlock, 0);
  SromImage rebuilt{};
  ASSERT_EQ(WriteROMForm(flags, info, rebuilt), 1);
  // Covers byte 16 too: a block that is not enabled gets no CRC-8 either.
  EXPECT_TRUE(std::all_of(rebuilt.begin(), rebuilt.begin() + 18, [](int b) { return b == 0; }));
}

TEST_F(RomForm, IdBlockQuestionsInEditMode) {
  flags.editFlag = 1;
  SromImage image{};
  Header(image);
  Put(image, 30, kQS6900Leaf);
  Controllers({0x2019});
  // Only the ID block question is expected here, so one answer is enough.
  ui.answers = {true};
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  EXPECT_EQ(flags.EnableIDBlock, 1);
  // The block is now wanted but still has no data, so the two flags differ on purpose.
  EXPECT_EQ(flags.ValidIDData, 0);
  EXPECT_EQ(ui.log.front(),
            "prompt: No ID block data. Do you want to enter an ID block later ?  -> yes");

  // A wrong CRC-8: asked in edit mode, told otherwise.
  ResetState();
  flags.editFlag = 1;
  Controllers({0x2019});
  IdBlock(image, 0x1011, 1, 0);
  // Flipping one bit of a correct CRC guarantees a wrong one, whatever its value was.
  image[16] ^= 1;
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  // No answer is queued this time, and an unanswered prompt counts as no.
  EXPECT_EQ(ui.log.front(),
            "prompt: Illegal CRC8 on ID block. Do you want to enter an ID block later ?  -> no");
  EXPECT_EQ(flags.EnableIDBlock, 0);
  ui.Clear();
  // The same image outside edit mode: nothing is asked, the block is dropped with an error, and
  // the decode still returns 1.
  flags.editFlag = 0;
  Controllers({0x2019});
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  EXPECT_EQ(ui.log.front(), "error: The CRC8 on the ID block is illegal. ID block data ignored.");
}

TEST_F(RomForm, CardBusQuestionsWhenThereIsNoPointer) {
  // A dual-function CardBus controller, no CIS pointer, modem bit clear.
  SromImage image{};
  IdBlock(image, 0x1011, 1, 0);
  Header(image);
  Put(image, 30, kQS6900Leaf);
  Controllers({0x4819});
  // Controllers does not derive this flag from the codes, so the test sets it itself.
  flags.DualFuncDevices = 1;
  // The first answer asks for tuples, the second cancels the modem question. The location is a
  // separate question with its own queue, asked between the two.
  ui.askAnswers = {Answer::kYes, Answer::kCancel};
  ui.tuplesInSrom = {true};
  ASSERT_EQ(GetROMForm(flags, image, info), 1) << ui.Text();
  EXPECT_EQ(ui.Text(),
            "ask: Would you like to have tuples ? -> yes\n"
            "tuples location: SROM\n"
            "ask: Would you like to enable Modem Functions?  -> cancel\n");
  EXPECT_EQ(flags.CISSupp, 1);
  EXPECT_EQ(flags.SROMTuples, 1);
  // The choice of the SROM is stored as address space 2, both in the image being decoded and in
  // info.cisLow, so the two stay in step.
  EXPECT_EQ(image[4], 2);
  EXPECT_EQ(info.cisLow, 2);
  EXPECT_EQ(flags.EnableModem, 0);
  EXPECT_EQ(flags.ChangeTuples, 0);
}

TEST_F(RomForm, DualFunctionFieldsRoundTrip) {
  SromImage image{};
  // Fills bytes 8-17. The 0 meant for byte 16 is only a placeholder that IdBlock replaces with the
  // CRC-8, and the last value, 02, lands in byte 17.
  Put(image, 8, {0x21, 0, 0x03, 0x07, 0, 0, 0x01, 0x40, 0, 0x02});
  IdBlock(image, 0x1011, 0x0042, 0x00605002);  // tuples in the SROM at 80h and 100h
  Header(image);
  Put(image, 30, kQS6900Leaf);
  Controllers({0x4819});
  flags.DualFuncDevices = 1;
  ASSERT_EQ(GetROMForm(flags, image, info), 1) << ui.Text();
  EXPECT_EQ(flags.EnableModem, 1);
  EXPECT_EQ(info.modemSubSystemId, 0x21);
  EXPECT_EQ(info.modemInterface, 0x03);
  EXPECT_EQ(info.modemSubClass, 0x07);
  EXPECT_EQ(info.func1Options, 0x01);
  EXPECT_EQ(info.miscOptions, 0x40);
  EXPECT_EQ(info.func0Options, 0x02);
  EXPECT_EQ(info.cisHigh, 0x0060);
  EXPECT_EQ(info.ethTuplesOffset, 0x80);
  // Byte 6 of the ID block gives the modem offset as byte 5 gives the Ethernet one: (60h - 40h) *
  // 8 is 100h.
  EXPECT_EQ(info.modemTuplesOffset, 0x100);
  flags.BigSROM = 1;  // tuples in the SROM need a 4K part
  SromImage rebuilt{};
  ASSERT_EQ(WriteROMForm(flags, info, rebuilt), 1) << ui.Text();
  // The source was built without a ROM CRC, but the rebuild stores one at 126, so the source gets
  // its own before the two are compared.
  PlainCrc(image);
  EXPECT_EQ(std::vector<std::uint8_t>(rebuilt.begin(), rebuilt.begin() + 128),
            std::vector<std::uint8_t>(image.begin(), image.begin() + 128));
}

TEST_F(RomForm, HeaderErrors) {
  struct Case {
    int byte, value;
    std::size_t controllers;
    const char* message;
  };
  // The first three cases hold values that are wrong in themselves. In the last one a count of 2
  // is wrong only because one controller is attached.
  const Case cases[] = {
      {18, 5, 1, "error: Unknown format version.\n"},
      {18, 0, 1, "error: Unknown format version.\n"},
      {19, 0, 1, "error: Invalid number of adapters\n"},
      {19, 2, 1, "error: Illegal adapter count.\n"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    SromImage image{};
    Header(image);
    Put(image, 30, kQS6900Leaf);
    // Written after Header, so this byte is the only one that differs from an image that decodes.
    image[c.byte] = static_cast<std::uint8_t>(c.value);
    Controllers({0x2019});
    EXPECT_EQ(GetROMForm(flags, image, info), 0);
    // The whole text is compared, so a second message after the first error would fail the test as
    // well.
    EXPECT_EQ(ui.Text(), c.message);
  }
}

TEST_F(RomForm, EqualLeavesAreStoredOnce) {
  Controllers({0x2019, 0x2019, 0x2019});
  for (auto& device : devices) {
    device->SetDefault();
    device->media.push_back(device->DefMedData(0));
  }
  // The three device numbers differ while the leaves are equal, which shows that the number is
  // kept in the table and does not count in the leaf comparison.
  devices[0]->handle = SetDevNum(0x0100, 4);
  devices[1]->handle = SetDevNum(0x0100, 5);
  devices[2]->handle = SetDevNum(0x0100, 6);
  // One changed port word is enough to give this controller a leaf of its own. It starts at 46,
  // because the shared leaf at 36 is 10 bytes long.
  devices[2]->media[0]->SetGPPD(0x0001);
  SromImage image{};
  ASSERT_EQ(WriteROMForm(flags, info, image), 1) << ui.Text();
  EXPECT_EQ(image[19], 3);
  // Device numbers and leaf offsets: the first two share the leaf at 36.
  EXPECT_EQ(std::vector<int>(image.begin() + 26, image.begin() + 35),
            (std::vector<int>{4, 36, 0, 5, 36, 0, 6, 36 + 10, 0}));
  EXPECT_EQ(GetWord(image, 126), ROMCRC(std::span(image).first(126)));

  // Decoded again, every controller gets its leaf and its device number.
  Controllers({0x2019, 0x2019, 0x2019});
  ASSERT_EQ(GetROMForm(flags, image, info), 1) << ui.Text();
  // The new controllers start with handle 0, so the 6 can only come from the table in the image.
  EXPECT_EQ(GetDevNum(devices[2]->handle), 6);
  EXPECT_EQ(devices[1]->SameDevInfo(devices[0].get()), 1);
  EXPECT_EQ(devices[2]->media[0]->GetGPPD(), 1);
}

TEST_F(RomForm, ControllerWithoutMediaIsNotWritten) {
  Controllers({0x2019});
  devices[0]->SetDefault();
  SromImage image{};
  EXPECT_EQ(WriteROMForm(flags, info, image), 0);
  EXPECT_EQ(ui.Text(), "error: Illegal template: no media defined for device #0\n");
  // A record without a device list is reported as an error too, with its own message.
  info.devices = nullptr;
  ui.Clear();
  EXPECT_EQ(WriteROMForm(flags, info, image), 0);
  EXPECT_EQ(ui.Text(), "error: No adapters defined\n");
}

TEST_F(RomForm, BigImageThatFitsIntoASmallOneMayShrink) {
  Controllers({0x2019});
  devices[0]->SetDefault();
  // A leaf with one medium takes 10 bytes, 3 of them before the medium, so seven media take 3 + 7
  // * 7 = 52. Starting at 30 they end before 82, well inside 128 bytes.
  for (int i = 0; i < 7; ++i) devices[0]->media.push_back(devices[0]->DefMedData(0));
  flags.BigSROM = 1;
  ui.answers = {true};
  SromImage image{};
  ASSERT_EQ(WriteROMForm(flags, info, image), 1);
  EXPECT_EQ(ui.Text(), "prompt: SROM size is 4K, but data fits into 1K.\nShrink SROM?\n -> yes\n");
  // Accepting the offer changes the caller's flag, so what follows treats the image as a small
  // one.
  EXPECT_EQ(flags.BigSROM, 0);
  EXPECT_EQ(GetWord(image, 126), ROMCRC(std::span(image).first(126)));
}

TEST_F(RomForm, TuplesInTheSromMakeTheImageBig) {
  Controllers({0x2019});
  devices[0]->SetDefault();
  devices[0]->media.push_back(devices[0]->DefMedData(0));
  flags.EnableIDBlock = flags.CISSupp = flags.SROMTuples = 1;
  // 0x5002 places the tuples at 80h, which is byte 128, the first one past the end of a 1K part.
  // The image therefore has to grow.
  info.cisLow = 0x5002;
  SromImage image{};
  ASSERT_EQ(WriteROMForm(flags, info, image), 1);
  EXPECT_EQ(ui.Text(), "info: Tuples are located in SROM, enlarging SROM size to 4K.\n");
  EXPECT_EQ(flags.BigSROM, 1);
}

TEST_F(RomForm, MagicPacketBlockByLayout) {
  struct Case {
    int big;
    std::size_t block, crcAt, crcCovers;
  };
  // The block takes 32 bytes at the end of the part. In a 1K part these are 96-127, which include
  // the usual CRC place at 126, so the CRC moves down to 94 and covers 0-93. In a 4K part the
  // block is at 480-511 and the CRC stays at 126.
  const Case cases[] = {{0, 96, 94, 94}, {1, 480, 126, 126}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.big);
    Controllers({0x4119});
    devices[0]->SetDefault();
    devices[0]->media.push_back(devices[0]->DefMedData(0));
    flags.BigSROM = c.big;
    flags.EnableMagicMode = flags.ValidMagicData = flags.ValidMagicPswd = 1;
    for (int i = 0; i < 14; ++i) info.magicBlock[i] = static_cast<std::uint8_t>(0xA0 + i);
    SromImage image{};
    ASSERT_EQ(WriteROMForm(flags, info, image), 1) << ui.Text();
    EXPECT_EQ(image[c.block], 0xA0);
    EXPECT_EQ(image[c.block + 13], 0xAD);
    EXPECT_EQ(GetWord(image, c.crcAt), ROMCRC(std::span(image).first(c.crcCovers)));
    // The block has its own CRC-8 in its byte 30, which is image byte 126 in the small layout and
    // 510 in the big one.
    EXPECT_EQ(CheckCRC8(std::span(image).subspan(c.block, 32), 16, 30), 1);

    // Decoded, the block comes back.
    Controllers({0x4119});
    // Cleared so that the decode has to find the block by itself. BigSROM stays set, since it is
    // the only hint of the image size.
    flags.EnableMagicMode = 0;
    InitROMInfo(info);
    info.devices = &devices;
    ASSERT_EQ(GetROMForm(flags, image, info), 1) << ui.Text();
    EXPECT_EQ(flags.EnableMagicMode, 1);
    EXPECT_EQ(flags.ValidMagicPswd, 1);
    EXPECT_EQ(info.magicBlock[6], 0xA6);
  }
}

TEST_F(RomForm, SmallMagicImageWhoseLeavesReach94) {
  Controllers({0x2019});
  devices[0]->SetDefault();
  // Ten media make a leaf of 3 + 10 * 7 = 73 bytes, from 30 up to 102. That would fit the plain 1K
  // layout but runs over the CRC word at 94 and into the block at 96.
  for (int i = 0; i < 10; ++i) devices[0]->media.push_back(devices[0]->DefMedData(0));
  flags.EnableMagicMode = 1;
  SromImage image{};
  EXPECT_EQ(WriteROMForm(flags, info, image), 0);
  EXPECT_EQ(ui.Text(), "space for magic: delete leaves\n");
  EXPECT_EQ(flags.BigSROM, 0);
  ui.Clear();
  // Without a queued answer the write failed and the size stayed small. Accepting the 4K layout
  // moves the block to 480 and the same data fits.
  ui.saveAsBig = {true};
  EXPECT_EQ(WriteROMForm(flags, info, image), 1);
  EXPECT_EQ(flags.BigSROM, 1);
}

TEST_F(RomForm, BigPlainImageWithAValidBlockAt480IsReadWithIt) {
  flags.BigSROM = 1;
  SromImage image{};
  Header(image);
  Put(image, 30, kQS6900Leaf);
  Put(image, 480, {1, 2, 3, 4, 5, 6});
  // Computed after the six bytes are in place. The ROM CRC covers only bytes 0-125, so it does not
  // depend on this block.
  image[480 + 30] = CRC8(std::span(image).subspan(480, 32), 16);
  PlainCrc(image);
  Controllers({0x4019});
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  // The flag was never set by the test: a valid CRC-8 at 510 is enough for a big image.
  EXPECT_EQ(flags.EnableMagicMode, 1);
  EXPECT_EQ(flags.ValidMagicPswd, 1);
  EXPECT_EQ(info.magicBlock[5], 6);
}

TEST_F(RomForm, OlderFormatVersion) {
  SromImage image{};
  Header(image);
  image[18] = 2;
  Put(image, 30, kQS6900Leaf);  // an extended leaf: format 4
  Controllers({0x2019});
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  EXPECT_EQ(ui.Text(), "info: The format version is 2 but data fits format 4 or higher. \n\n");
  // Outside edit mode the mismatch is only reported and the version stays as stored.
  EXPECT_EQ(info.formatVersion, 2);

  ui.Clear();
  flags.editFlag = 1;
  ui.answers = {false, true};  // no ID block later; upgrade
  Controllers({0x2019});
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  EXPECT_EQ(info.formatVersion, 4);

  ui.Clear();
  // The upgrade above changed info but not byte 18 of the image, so decoding it again raises the
  // same question.
  Controllers({0x2019});
  ui.answers = {false, false};
  ASSERT_EQ(GetROMForm(flags, image, info), 1);
  // Refusing the upgrade ends edit mode, although the decode itself succeeds.
  EXPECT_EQ(flags.editFlag, 0);
  EXPECT_EQ(ui.log.back(), "info: Proceeding with older format in read-only mode.");
}

TEST_F(RomForm, ResetsKeepWhatTheyShould) {
  info.subVendorId = 1;
  info.cisRomOffset = 0x1230;
  info.cisRomImage = 3;
  info.magicBlock[0] = 9;
  SromImage image;
  // A fill that is not zero makes the exact edges of the cleared ranges visible: 0-17 for the ID
  // block, 96-127 for the small Magic Packet block.
  image.fill(0xEE);
  ResetIDBlock(info, image);
  EXPECT_EQ(info.subVendorId, 0);
  // The place of the tuples in the ROM survives the reset of the ID block, while the IDs are
  // cleared.
  EXPECT_EQ(info.cisRomOffset, 0x1230u);
  EXPECT_EQ(info.cisRomImage, 3);
  EXPECT_EQ(image[17], 0);
  EXPECT_EQ(image[18], 0xEE);
  ResetMagicBlock(flags, info, image);
  EXPECT_EQ(info.magicBlock[0], 0);
  EXPECT_EQ(image[96], 0);
  EXPECT_EQ(image[127], 0);
  EXPECT_EQ(image[128], 0xEE);
  InitROMInfo(info);
  EXPECT_EQ(info.formatVersion, 4);
  EXPECT_EQ(info.devices, nullptr);
}

// The read of Read Device, through a simulated board.
class BoardRead : public RomForm {
 protected:
  // Builds a lab with one controller wired to the SROM "a", loads it as the machine and makes the
  // matching device. A 93C66 gets 512 bytes of the image, any other part 128. It may be called
  // again within a test, as CrcFailuresByLayout does for each case.
  void Board(const SromImage& image, const std::string& part = "93LC46B") {
    lab = std::make_unique<SimLab>();
    lab->AddController({.bus = 1, .device = 4, .device_id = "0019", .revision = "41", .srom = "a"});
    const std::size_t size = part == "93C66" ? 512 : 128;
    lab->AddSrom({.name = "a",
                  .part = part,
                  .image = std::vector<std::uint8_t>(image.begin(), image.begin() + size)});
    machine = SimMachine::Load(lab->Write());
    // The code joins the simulated revision 41 and the low byte of device id 0019 into 0x4119.
    Controllers({0x4119});
    // The handle has to name the same board as the lab: bus 1 in the high byte and device 4
    // shifted left by three, 20h, in the low one.
    devices[0]->handle = 0x0120;
    chosenDev = devices[0].get();
  }
  void TearDown() override {
    machine.reset();
    // chosenDev points at an object owned by devices, which RomForm::TearDown empties, so it is
    // cleared first.
    chosenDev = nullptr;
    RomForm::TearDown();
  }
  std::unique_ptr<SimLab> lab;
  std::unique_ptr<Platform> machine;
  Device* chosenDev = nullptr;  // the board's controller, as Read Device chooses it
};

TEST_F(BoardRead, PlainLayout) {
  SromImage image{};
  Header(image);
  Put(image, 30, kQS6900Leaf);
  PlainCrc(image);
  Board(image);
  SromImage read;
  // The part holds 128 bytes, yet the whole buffer is compared. The fill shows that the bytes past
  // the part are set to zero and not left as they were.
  read.fill(0x55);
  SromPort port;
  ASSERT_EQ(GetROMCont(srom::Context(*machine, ui), flags, chosenDev, read, port), 1) << ui.Text();
  EXPECT_EQ(read, image);
  EXPECT_EQ(flags.ChkSumStat, 1);
  EXPECT_EQ(flags.EnableMagicMode, 0);
}

TEST_F(BoardRead, CrcFailuresByLayout) {
  struct Case {
    std::function<void(SromImage&)> spoil;
    const char* message;
    int chkSumStat, magic;
  };
  // Makes a valid small Magic Packet image. The ROM CRC at 94 covers only 0-93, so it does not
  // depend on the block, and PlainCrc must not follow, since it would overwrite the CRC-8 at 126.
  auto magic = [](SromImage& image) {
    image[96] = 7;
    image[96 + 30] = CRC8(std::span(image).subspan(96, 32), 16);
    PutWord(image, 94, ROMCRC(std::span(image).first(94)));
  };
  // The first two images both lack a ROM CRC and differ in the tail. With zeros there the message
  // has no period and ChkSumStat is 1; with a byte set at 100 the message ends in a period and
  // ChkSumStat is 0.
  const Case cases[] = {
      {[](SromImage& image) { image[18] = 3; }, "error: Bad CRC value\n", 1, 0},
      {[](SromImage& image) { image[100] = 1; }, "error: Bad CRC value.\n", 0, 0},
      {[&](SromImage& image) {
         magic(image);
         // Changed after both CRCs were stored. Byte 97 lies outside the range of the ROM CRC, so
         // only the CRC-8 of the block fails.
         image[97] = 1;
       },
       "error: Bad CRC8 value in Magic Packet block.\n", 0, 0},
      {magic, "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SromImage image{};
    Header(image);
    Put(image, 30, kQS6900Leaf);
    c.spoil(image);
    Board(image);
    SromImage read{};
    ui.Clear();
    SromPort port;
    // An empty message marks the one case that has to succeed.
    EXPECT_EQ(GetROMCont(srom::Context(*machine, ui), flags, chosenDev, read, port),
              c.message[0] == 0 ? 1 : 0);
    EXPECT_EQ(ui.Text(), c.message);
    EXPECT_EQ(flags.ChkSumStat, c.chkSumStat);
    EXPECT_EQ(flags.EnableMagicMode, c.magic);
  }
}

}  // namespace

namespace {

// Every model in every layout: data built as the editor holds it, rebuilt
// into an image, decoded into fresh controllers and rebuilt again gives the
// same bytes, and the decoded state matches what was built.
TEST_F(RomForm, EveryModelInEveryLayoutRebuildsToTheSameImage) {
  struct Layout {
    const char* name;
    int big, magic;
  };
  const Layout layouts[] = {
      {"1K plain", 0, 0}, {"4K plain", 1, 0}, {"1K Magic", 0, 1}, {"4K Magic", 1, 1}};
  struct Model {
    std::uint16_t code;
    std::vector<std::uint8_t> media;
  };
  const Model models[] = {{0x0014, {0, 4}}, {0x0009, {0, 2}}, {0x0019, {0, 1}}, {0x2019, {0, 3, 5}},
                          {0x4019, {0, 3}}, {0x4119, {4, 5}}, {0x4819, {2}},    {0x4919, {0, 5}}};
  for (const Layout& layout : layouts) {
    for (const Model& model : models) {
      SCOPED_TRACE(testing::Message() << layout.name << " " << std::hex << model.code);
      ResetState();
      Controllers({model.code, model.code});
      for (std::size_t i = 0; i < devices.size(); ++i) {
        devices[i]->SetDefault();
        // Gives device numbers 8 and 9; the 9 is checked again after the decode.
        devices[i]->handle = SetDevNum(0x0200, static_cast<int>(8 + i));
        for (std::uint8_t code : model.media)
          devices[i]->media.push_back(devices[i]->DefMedData(code));
      }
      // The second controller differs in its last medium: two leaves.
      auto* last = devices[1]->media.back().get();
      // Each kind of medium is changed through a field it has. Without a difference both
      // controllers would share one leaf, and the test would not cover the second.
      if (model.code == 0x0014)
        last->SetEXTbit(0x40), last->SetEXTData(ExtData{1, 2, 3, 4, 5, 6});
      else if (model.code == 0x0009)
        last->SetGPD(0x21);
      else
        last->SetGPPD(0x0C0F);
      flags.EnableIDBlock = flags.ValidIDData = 1;
      info.subVendorId = 0x1011;
      info.subSystemId = model.code;
      info.ieeeAddress = {0x00, 0x00, 0xF8, 0x00, 0x10, 0x20};
      flags.BigSROM = layout.big;
      flags.EnableMagicMode = flags.ValidMagicData = flags.ValidMagicPswd = layout.magic;
      for (int i = 0; i < 14; ++i) info.magicBlock[i] = static_cast<std::uint8_t>(0x30 + i);
      SromImage first{};
      ASSERT_EQ(WriteROMForm(flags, info, first), 1) << ui.Text();
      // No answer is queued, so an offer to shrink a 4K image is declined and the layout under
      // test is kept.
      EXPECT_EQ(flags.BigSROM, layout.big);
      // These are the offset words of the two table entries, which start at 26 and 29.
      EXPECT_NE(GetWord(first, 27), GetWord(first, 30));  // two leaves

      // Decoded as a board read or a file load would.
      ResetState();
      // The decode is told the size and layout beforehand, as the image alone does not state its
      // size.
      flags.BigSROM = layout.big;
      flags.EnableMagicMode = layout.magic;
      Controllers({model.code, model.code});
      InitROMInfo(info);
      // InitROMInfo has just cleared the pointer that Controllers had set.
      info.devices = &devices;
      SromImage decoding = first;
      ASSERT_EQ(GetROMForm(flags, decoding, info), 1) << ui.Text();
      EXPECT_EQ(flags.EnableMagicMode, layout.magic);
      EXPECT_EQ(info.subSystemId, model.code);
      EXPECT_EQ(devices[1]->media.size(), model.media.size());
      EXPECT_EQ(devices[0]->SameDevInfo(devices[1].get()), 0);
      EXPECT_EQ(GetDevNum(devices[1]->handle), 9);
      SromImage second{};
      ASSERT_EQ(WriteROMForm(flags, info, second), 1) << ui.Text();
      EXPECT_EQ(second, first);
    }
  }
}

}  // namespace

namespace {

// A 1K image in the plain layout whose ROM CRC happens to make the bytes at
// 96-127 a valid Magic Packet block (once in 256 images with a zero tail)
// carries no block: it rebuilds in the plain layout, to the same bytes.
TEST_F(RomForm, APlainSmallImageIsNotTakenForTheMagicLayoutByChance) {
  SromImage image{};
  Header(image);
  Put(image, 30, kQS6900Leaf);
  bool found = false;
  // Varying the last two address bytes changes the ROM CRC, whose low byte lies at 126, just where
  // the block keeps its CRC-8. With about one hit in 256, the 65536 tries are ample, and the loop
  // leaves the matching image in place.
  for (int serial = 0; serial < 0x10000 && !found; ++serial) {
    image[24] = static_cast<std::uint8_t>(serial >> 8);
    image[25] = static_cast<std::uint8_t>(serial & 0xFF);
    PlainCrc(image);
    found = CheckCRC8(std::span(image).subspan(96, 32), 16, 30) == 1;
  }
  ASSERT_TRUE(found);
  Controllers({0x2019});
  SromImage decoding = image;
  ASSERT_EQ(GetROMForm(flags, decoding, info), 1) << ui.Text();
  // Taking the chance match for a block would make the rebuild move the CRC to 94, and the bytes
  // would differ.
  EXPECT_EQ(flags.EnableMagicMode, 0);
  SromImage rebuilt{};
  ASSERT_EQ(WriteROMForm(flags, info, rebuilt), 1);
  EXPECT_EQ(rebuilt, image);
}

}  // namespace
