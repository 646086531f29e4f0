// Commands whose modules are not part of this version yet: each says so in
// a message box. A module that brings a command removes its line here.
#include "rom_app.h"

void ROMApp::ChooseSROM() { NotAvailable("Read Device"); }
void ROMApp::Load() { NotAvailable("Load"); }
void ROMApp::SaveData() { NotAvailable("Save Data"); }
void ROMApp::SaveROM() { NotAvailable("Save ROM"); }
void ROMApp::WriteROM() { NotAvailable("Write"); }
void ROMApp::CreateTemplate() { NotAvailable("Create Template"); }
void ROMApp::ByteMap() { NotAvailable("Byte map"); }
void ROMApp::ROMHeader() {}
std::optional<std::string> ROMApp::ChooseFile(const std::string&, std::uint16_t) {
  return std::nullopt;
}
