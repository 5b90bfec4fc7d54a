// Host tool (portable C++). The MSP430-to-8086 translator: the carry read by its meaning, the
// flags kept where the 8086 forms would change them, registers borrowed where the 8086 cannot
// address through a home, byte writes that clear a register's high byte, long jumps, the data
// directives, and every form the table knows taken by nasm under `cpu 8086`.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/translator/translate.h"

namespace {

using translator::Translate;
using translator::TranslationError;

// The 8086 lines of a function made of the given MSP430 lines, without the sections.
std::vector<std::string> CodeOf(const std::string& body, const translator::Options& options = {}) {
  const std::string assembly = Translate("f:\n" + body, options).assembly;
  std::vector<std::string> lines;
  std::istringstream text(assembly);
  bool code = false;
  for (std::string line; std::getline(text, line);) {
    if (line == "section .data") break;
    if (code) lines.push_back(line.substr(0, line.find(" ; jump")));
    if (line == "$f:") code = true;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(Translator, ReadsTheCarryByWhatItMeans) {
  // The MSP430's carry after a subtraction means "no borrow", the 8086's "borrow"; after BIT
  // it means "not zero".
  struct Case {
    const char* setter;
    const char* jump;
    const char* expected;
  } const cases[] = {
      {"cmp r13, r12", "jhs", "jnc short ..@x"}, {"cmp r13, r12", "jlo", "jc short ..@x"},
      {"sub #3, r12", "jhs", "jnc short ..@x"},  {"add r13, r12", "jhs", "jc short ..@x"},
      {"add r13, r12", "jlo", "jnc short ..@x"}, {"bit #4, r12", "jhs", "jnz short ..@x"},
      {"bit #4, r12", "jlo", "jz short ..@x"},   {"tst r12", "jhs", "jnc short ..@x"},
      {"cmp r13, r12", "jl", "jl short ..@x"},   {"cmp r13, r12", "jge", "jge short ..@x"},
      {"cmp r13, r12", "jeq", "jz short ..@x"},  {"rra r12", "jlo", "jnc short ..@x"},
  };
  for (const Case& test : cases) {
    const auto code = CodeOf(std::string("\t") + test.setter + "\n\t" + test.jump + "\t.Lx\n\tret\n.Lx:\n\tret\n");
    ASSERT_GE(code.size(), 2U) << test.setter;
    EXPECT_EQ(code[1], test.expected) << test.setter << " then " << test.jump;
  }
}

TEST(Translator, CarryChainsKeepTheirMeaningAcrossMixedSetters) {
  // add then addc and sub then subc chain as they stand; a chain that starts with the other
  // kind turns the 8086's carry over first.
  EXPECT_EQ(Joined(CodeOf("\tadd r14, r12\n\taddc r15, r13\n\tret\n")),
            "add bx, dx\nadc bp, word [__r15]\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tsub r14, r12\n\tsubc r15, r13\n\tret\n")),
            "sub bx, dx\nsbb bp, word [__r15]\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tcmp r14, r12\n\taddc #0, r13\n\tret\n")),
            "cmp bx, dx\ncmc\nadc bp, 0\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tadd r14, r12\n\tsubc #0, r13\n\tret\n")),
            "add bx, dx\ncmc\nsbb bp, 0\nret\n");
  // INC leaves the 8086's carry alone: where the carry is read next, ADD it is.
  EXPECT_EQ(Joined(CodeOf("\tinc r12\n\taddc #0, r13\n\tret\n")),
            "add bx, 1\nadc bp, 0\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tinc r12\n\tret\n")), "inc bx\nret\n");
  // A logical shift right: the carry cleared, then rotated in.
  EXPECT_EQ(Joined(CodeOf("\tclrc\n\trrc r13\n\tret\n")), "clc\nrcr bp, 1\nret\n");
}

TEST(Translator, RefusesACarryWhoseMeaningIsNotKnown) {
  // After a call, at a function's entry, and after BIT for an add with carry.
  for (const char* body : {"\tcall #g\n\tjhs .Lx\n.Lx:\n\tret\n", "\tjlo .Lx\n.Lx:\n\tret\n",
                           "\tbit #1, r12\n\taddc #0, r13\n\tret\n"}) {
    EXPECT_THROW(CodeOf(body), TranslationError) << body;
  }
  // Known along every path into a block, the carry is read there too.
  EXPECT_NO_THROW(CodeOf("\tcmp r13, r12\n\tjeq .La\n\tjmp .Lb\n.La:\n\tjhs .Lb\n.Lb:\n\tret\n"));
  EXPECT_THROW(CodeOf("\tcmp r13, r12\n\tjeq .La\n\tadd r13, r12\n.La:\n\tjhs .Lb\n.Lb:\n\tret\n"),
               TranslationError);
}

TEST(Translator, KeepsTheFlagsWhereOnlyThe8086FormWouldChangeThem) {
  // BIS and BIC set no flags on the MSP430; OR and AND do on the 8086.
  EXPECT_EQ(Joined(CodeOf("\tcmp r13, r12\n\tbis #1, r14\n\tjeq .Lx\n.Lx:\n\tret\n")),
            "cmp bx, bp\npushf\nor dx, 1\npopf\njz short ..@x\n..@x:\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tbic #1, r14\n\tret\n")), "and dx, 0FFFFh & ~(1)\nret\n");
  // A clear by XOR only where no flag is read.
  EXPECT_EQ(Joined(CodeOf("\tclr r12\n\tret\n")), "xor bx, bx\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tcmp r13, r12\n\tclr r14\n\tjeq .Lx\n.Lx:\n\tret\n")),
            "cmp bx, bp\nmov dx, 0\njz short ..@x\n..@x:\nret\n");
}

TEST(Translator, AddressesThroughABorrowedRegisterWhereTheHomeCannot) {
  // r14 lives in DX, which cannot address memory: BX is borrowed and saved around the read.
  EXPECT_EQ(Joined(CodeOf("\tmov 4(r14), r13\n\tret\n")),
            "push bx\nmov bx, dx\nmov bp, word [bx+(4)]\npop bx\nret\n");
  // The stack pointer cannot address on an 8086 either; the save moves it by 2.
  EXPECT_EQ(Joined(CodeOf("\tmov 2(r1), r12\n\tret\n")),
            "push si\nmov si, sp\nmov bx, word [si+(2)+2]\npop si\nret\n");
  // A register whose value nothing reads again is borrowed without a save: r12 is written next.
  EXPECT_EQ(Joined(CodeOf("\tmov 2(r1), r14\n\tmov r14, r12\n\tret\n")),
            "mov bx, sp\nmov dx, word [bx+(2)]\nmov bx, dx\nret\n");
  // One copy of the stack pointer serves the instructions that follow, until one moves it.
  EXPECT_EQ(Joined(CodeOf("\tmov #1, 2(r1)\n\tmov #2, 4(r1)\n\tpush r10\n\tmov #3, 4(r1)\n"
                          "\tpop r10\n\tmov r14, r12\n\tret\n")),
            "mov bx, sp\nmov word [bx+(2)], 1\nmov word [bx+(4)], 2\npush si\nmov bx, sp\n"
            "mov word [bx+(4)], 3\npop si\nmov bx, dx\nret\n");
  // A home in memory, auto-incremented.
  EXPECT_EQ(Joined(CodeOf("\tmov @r15+, r12\n\tret\n")),
            "push si\nmov si, word [__r15]\nmov bx, word [si]\nlea si, [si+2]\n"
            "mov word [__r15], si\npop si\nret\n");
  // Memory to memory goes through AX.
  EXPECT_EQ(Joined(CodeOf("\tmov 2(r10), 0(r9)\n\tret\n")),
            "mov ax, word [si+(2)]\nmov word [di], ax\nret\n");
  // A call through memory reached by a borrowed register saves nothing across the call.
  EXPECT_EQ(Joined(CodeOf("\tcall 6(r14)\n\tret\n")),
            "push bx\nmov bx, dx\nmov ax, word [bx+(6)]\npop bx\ncall ax\nret\n");
}

TEST(Translator, AByteWrittenToARegisterClearsItsHighByte) {
  EXPECT_EQ(Joined(CodeOf("\tmov.b @r10, r12\n\tret\n")), "mov bl, byte [si]\nmov bh, 0\nret\n");
  // SI has no byte halves: the byte is made in AX.
  EXPECT_EQ(Joined(CodeOf("\tadd.b r12, r10\n\tret\n")),
            "mov ax, si\nadd al, bl\nmov ah, 0\nmov si, ax\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tmov.b r10, r9\n\tret\n")),
            "mov ax, si\nmov ah, 0\nmov di, ax\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tmov.b #65, r15\n\tcall #g\n\tret\n")),
            "mov byte [__r15], 65\nmov byte [__r15+1], 0\ncall $g\nret\n");
  // Where only the low byte is read afterwards, the high byte is left as it was.
  EXPECT_EQ(Joined(CodeOf("\tmov.b @r10, r14\n\tcmp.b #1, r14\n\tjeq .Lx\n.Lx:\n\tret\n")),
            "mov dl, byte [si]\ncmp dl, 1\njz short ..@x\n..@x:\nret\n");
  // A comparison writes nothing.
  EXPECT_EQ(Joined(CodeOf("\tcmp.b #1, r12\n\tjeq .Lx\n.Lx:\n\tret\n")),
            "cmp bl, 1\njz short ..@x\n..@x:\nret\n");
}

TEST(Translator, LoadsAxOnlyWhereItDoesNotHoldTheValueAlready) {
  // A byte reached through AX leaves the register's value in AX for the next byte read; a
  // write between them does not.
  EXPECT_EQ(Joined(CodeOf("\tmov.b\t@r12, r13\n\tcmp.b\t#97, r13\n\tret\n")),
            "mov al, byte [bx]\nmov ah, 0\nmov bp, ax\ncmp al, 97\nret\n");
  EXPECT_EQ(Joined(CodeOf("\tmov.b\t@r12, r13\n\tinc\tr13\n\tcmp.b\t#97, r13\n\tret\n")),
            "mov al, byte [bx]\nmov ah, 0\nmov bp, ax\ninc bp\nmov ax, bp\ncmp al, 97\nret\n");
}

TEST(Translator, MakesTheNamedJumpsLongAndFindsThemFromNasmsLines) {
  translator::Options options;
  options.longJumps = {1};
  const std::string body = "\tjeq .La\n\tjhs .Lb\n.La:\n.Lb:\n\tret\n";
  EXPECT_THROW(CodeOf(body, options), TranslationError);  // a carry unknown at the entry
  const std::string known = "\tcmp r12, r13\n\tjeq .La\n\tjhs .Lb\n.La:\n.Lb:\n\tret\n";
  EXPECT_EQ(Joined(CodeOf(known, options)),
            "cmp bp, bx\njz short ..@a\njc short ..@jump1\njmp ..@b\n..@jump1:\n..@a:\n..@b:\n"
            "ret\n");
  const std::string assembly = Translate("f:\n" + known).assembly;
  std::istringstream text(assembly);
  std::set<std::size_t> lines;
  std::size_t number = 0;
  for (std::string line; std::getline(text, line);)
    if (++number > 0 && line.rfind("jnc", 0) == 0) lines.insert(number);
  EXPECT_EQ(translator::JumpsOnLines(assembly, lines), std::set<std::size_t>{1});
}

TEST(Translator, WritesTheDataDirectives) {
  const std::string assembly =
      Translate(
          "\t.section\t.rodata.str1.1,\"aMS\",@progbits,1\n"
          ".L.str:\n\t.asciz\t\"a\\\"b;\\r\\n\\303\"\n"
          "\t.section\t.rodata,\"a\",@progbits\n\t.p2align\t1\n"
          "table:\n\t.short\t.LBB0_2\n\t.short\t_ZTV3Foo+4\n"
          "\t.section\t.bss.x,\"aw\",@nobits\nx:\n\t.zero\t64\n")
          .assembly;
  EXPECT_NE(assembly.find("..@.str:\ndb 'a\"b;', 13, 10, 195, 0\n"), std::string::npos) << assembly;
  EXPECT_NE(assembly.find("$table:\ndw ..@BB0_2\ndw $_ZTV3Foo+4\n"), std::string::npos) << assembly;
  EXPECT_NE(assembly.find("$x:\nresb 64\n"), std::string::npos) << assembly;
  // A name for a value stands wherever it is written, among sections of no program's.
  EXPECT_NE(Translate("\t.section\t\".linker-options\",\"e\",@llvm_linker_options\n"
                      ".set .Lalias, table+2\n")
                .assembly.find("..@alias equ $table+2\n"),
            std::string::npos);
  EXPECT_THROW(Translate("\t.section\t.init_array,\"aw\"\n\t.short\tf\n"), TranslationError);
  EXPECT_THROW(Translate("f:\n\tdadd r12, r13\n"), TranslationError);
}

TEST(Translator, FindsTheDeepestChainOfFrames) {
  // f: its return address, two saved registers and 10 bytes of frame; it calls g and, through a
  // register, whatever function the module takes the address of: h, named in a table.
  const std::string module =
      "f:\n\tpush r10\n\tpush r9\n\tsub #10, r1\n\tcall #g\n\tcall r12\n\tret\n"
      "g:\n\tpush r8\n\tcall #memcpy\n\tret\n"
      "h:\n\tsub #40, r1\n\tret\n"
      "\t.section\t.rodata,\"a\",@progbits\ntable:\n\t.short\th\n";
  const translator::StackUse use = translator::DeepestStack(module, "f", 16);
  EXPECT_EQ(use.bytes, 16U + 42U);
  EXPECT_EQ(use.chain, (std::vector<std::string>{"f", "h"}));
  // Without h's address taken, g and the run time's memcpy are the deepest: 16 + 4 + 16.
  EXPECT_EQ(translator::DeepestStack(module.substr(0, module.find("\t.section")), "f", 16).bytes,
            36U);
  EXPECT_THROW(translator::DeepestStack("f:\n\tcall #g\n\tret\ng:\n\tcall #f\n\tret\n", "f", 16),
               TranslationError);
}

TEST(Translator, CountsEachRegistersUses) {
  const auto uses = translator::CountRegisterUse(
      "f:\n\tmov 2(r10), r12\n\tmov.b @r10+, r13\n\tadd r12, r12\n");
  EXPECT_EQ(uses.at(10).uses, 2U);
  EXPECT_EQ(uses.at(10).addresses, 2U);
  EXPECT_EQ(uses.at(12).uses, 3U);
  EXPECT_EQ(uses.at(13).bytes, 1U);
}

// Every row of the table, each operand form and every home, as nasm assembles them for an
// 8086: nasm refuses what that processor lacks, and an operand the 8086 cannot address.
TEST(Translator, EveryFormAssemblesForThe8086) {
  std::string module = "f:\n";
  const char* const forms[] = {
      "mov", "add", "addc", "sub", "subc", "cmp", "bit", "and", "xor", "bis", "bic"};
  const char* const operands[] = {
      "r12, r13",   "#5, r10",    "2(r14), r9", "@r15, r8",   "@r11+, r12", "&x, r14",
      "r7, 4(r1)",  "r13, 0(r6)", "#-1, r5",    "r10, r9",    "#0, r11",    "6(r1), 2(r12)",
      "r8, r10",    "x+2(r13), r13"};
  for (const char* form : forms) {
    for (const char* width : {"", ".b"}) {
      for (const char* pair : operands) {
        module += std::string("\tcmp r4, r5\n\t") + form + width + "\t" + pair + "\n";
      }
    }
  }
  for (const char* single : {"rra", "rrc", "swpb", "sxt", "push", "call", "inv", "inc", "dec"}) {
    for (const char* operand : {"r12", "r9", "r15", "2(r14)", "4(r1)"}) {
      module += std::string("\tcmp r4, r5\n\t") + single + "\t" + operand + "\n";
    }
  }
  module += "\tbit #1, r13\n\tand r2, r12\n\tmov r2, r12\n\tjeq .La\n\tjhs .La\n\tbr #.La\n.La:\n\tbr @r12\n\tpop r15\n\tret\n";
  module += "\t.section\t.bss,\"aw\",@nobits\nx:\n\t.zero\t4\n";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("translator_test_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "all.asm");
    out << "bits 16\ncpu 8086\norg 100h\n" << Translate(module).assembly;
  }
  const std::string command = "nasm -w+error -f bin -o '" + (folder / "all.bin").string() + "' '" +
                              (folder / "all.asm").string() + "' 2>'" +
                              (folder / "errors").string() + "'";
  if (std::system("command -v nasm >/dev/null") != 0) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "nasm is not installed";
  }
  const int status = std::system(command.c_str());
  std::ifstream errors(folder / "errors");
  std::ostringstream text;
  text << errors.rdbuf();
  std::filesystem::remove_all(folder);
  EXPECT_EQ(status, 0) << text.str();
}

}  // namespace
