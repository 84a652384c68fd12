/*
 * Checks, on a fresh TestMachine for each case, that the line device sends through the port whose
 * address its configuration holds, and that the two machine types differ in a ROM word and in
 * their port addresses.
 */
#include <gtest/gtest.h>

#include "support/test_machine.h"

namespace kestrel::testing {
namespace {

TEST(Machine, LineDeviceFollowsTheAddressOfItsConfiguration) {
    TestMachine tm;
    Machine& m = tm.machine();
    m.line_put('a');
    EXPECT_EQ(tm.sent(PortId::J2), "a");
    SerialConfig c = m.line_get_config();
    c.set_port_address(m.port_address(PortId::J1));
    m.line_set_config(c);
    m.line_put('b');
    EXPECT_EQ(tm.sent(PortId::J1), "b");
    // sent() hands over what has gathered since the last call: the 'a' was taken above, so the
    // empty string shows that 'b' went to J1 alone.
    EXPECT_EQ(tm.sent(PortId::J2), "");
}

TEST(Machine, RomWordAndPortAddressesTellTheMachineType) {
    TestMachine z100;
    EXPECT_NE(z100.machine().rom_word(0xF000, 0x800C), 0x445A);
    EXPECT_EQ(z100.machine().port_address(PortId::J1), 0xE8);
    EXPECT_EQ(z100.machine().port_address(PortId::J2), 0xEC);
    TestMachine z200({MachineType::Z200, 100000});
    EXPECT_EQ(z200.machine().rom_word(0xF000, 0x800C), 0x445A);
    EXPECT_EQ(z200.machine().port_address(PortId::J1), 0x3F8);
    EXPECT_EQ(z200.machine().port_address(PortId::J2), 0x2F8);
}

}  // namespace
}  // namespace kestrel::testing
