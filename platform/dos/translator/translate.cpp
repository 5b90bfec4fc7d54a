// Host tool (portable C++). The MSP430-to-8086 translation: the register homes, the table of
// forms, the reading of the flags and the data directives.
#include "platform/dos/translator/translate.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>

namespace translator {

TranslationError::TranslationError(std::size_t at, const std::string& what)
    : std::runtime_error("line " + std::to_string(at) + ": " + what), line(at) {}

namespace {

// ---------------------------------------------------------------------------------------------
// Where each MSP430 register lives. Only BX, SI, DI and BP can address memory on an 8086, and
// only BX, CX and DX have byte halves among them and the rest; AX is kept free as the scratch
// register of the sequences below. The homes follow the use that `CountRegisterUse` measures
// over the programs (WORDHUNT's module: r12 508 uses, 52 as an address and most of the byte
// uses; r13 350 / 41; r10 248 / 68; r9 198 / 42; r14 165 / 13; r8 130 / 9; the rest 92 and
// fewer): the four most used as addresses in the four address registers, r12 in BX for its
// bytes, the next two in DX and CX, and r4 to r7, r11 and r15 in words of memory. r12 to r15
// carry a call's arguments and r12 (with r13) its result, so the run time written in 8086
// assembly takes them there too.
struct Home {
  int msp430;
  const char* word;  // an 8086 register, or the label of the word that holds the register
  bool inMemory;
};

constexpr std::array kHomes{
    Home{4, "__r4", true},   Home{5, "__r5", true},   Home{6, "__r6", true},
    Home{7, "__r7", true},   Home{8, "cx", false},    Home{9, "di", false},
    Home{10, "si", false},   Home{11, "__r11", true}, Home{12, "bx", false},
    Home{13, "bp", false},   Home{14, "dx", false},   Home{15, "__r15", true},
};

const Home& HomeOf(int reg, std::size_t line) {
  for (const Home& home : kHomes)
    if (home.msp430 == reg) return home;
  throw TranslationError(line, "register r" + std::to_string(reg) + " has no home");
}

bool Addresses(const std::string& reg) {
  return reg == "bx" || reg == "si" || reg == "di" || reg == "bp";
}

bool HasBytes(const std::string& reg) {
  return reg == "ax" || reg == "bx" || reg == "cx" || reg == "dx";
}

std::string Low(const std::string& reg) { return std::string(1, reg[0]) + "l"; }
std::string High(const std::string& reg) { return std::string(1, reg[0]) + "h"; }

// ---------------------------------------------------------------------------------------------
// Names. LLVM's local labels (.L...) would be local to the last label for nasm; they become
// nasm's `..@` labels, which are not. Every other name is written with nasm's `$`, which keeps
// a name that reads as a register or an instruction a name.

bool NameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$';
}
bool NamePart(char c) { return NameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string Symbol(const std::string& name) {
  if (name.rfind(".L", 0) == 0) return "..@" + name.substr(2);
  return "$" + name;
}

// An expression with each name in it renamed; numbers and operators stay.
std::string Expression(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (NameStart(text[at]) && !(text[at] == '.' && at + 1 < text.size() &&
                                 std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
      std::size_t end = at;
      while (end < text.size() && NamePart(text[end])) ++end;
      out += Symbol(text.substr(at, end - at));
      at = end;
    } else if (text[at] != ' ') {
      out += text[at++];
    } else {
      ++at;
    }
  }
  return out;
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// ---------------------------------------------------------------------------------------------
// The MSP430 side: operands and instructions as llc writes them.

enum class Mode { Register, Immediate, Absolute, Symbolic, Indexed, Indirect, AutoIncrement };

struct Operand {
  Mode mode = Mode::Register;
  int reg = -1;       // the register, or the base of an address
  std::string value;  // the immediate, the absolute address or the displacement, as written
};

struct Instruction {
  std::string mnemonic;  // without its width
  bool byte = false;
  std::vector<Operand> operands;
  std::size_t line = 0;
};

std::optional<int> RegisterName(const std::string& text) {
  if (text == "pc") return 0;
  if (text == "sp") return 1;
  if (text == "sr") return 2;
  if (text == "cg") return 3;
  if (text.size() >= 2 && text.size() <= 3 && text[0] == 'r' &&
      std::all_of(text.begin() + 1, text.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    int number = std::stoi(text.substr(1));
    if (number <= 15) return number;
  }
  return std::nullopt;
}

Operand ParseOperand(const std::string& raw, std::size_t line) {
  const std::string text = Trim(raw);
  Operand operand;
  if (text.empty()) throw TranslationError(line, "an empty operand");
  auto reg = [&](const std::string& name) {
    auto number = RegisterName(Trim(name));
    if (!number) throw TranslationError(line, "not a register: " + name);
    return *number;
  };
  if (text[0] == '#') {
    operand.mode = Mode::Immediate;
    operand.value = text.substr(1);
  } else if (text[0] == '&') {
    operand.mode = Mode::Absolute;
    operand.value = text.substr(1);
  } else if (text[0] == '@') {
    const bool increment = text.back() == '+';
    operand.mode = increment ? Mode::AutoIncrement : Mode::Indirect;
    operand.reg = reg(text.substr(1, text.size() - 1 - (increment ? 1 : 0)));
    operand.value = "0";
  } else if (text.back() == ')') {
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos) throw TranslationError(line, "unbalanced operand " + text);
    operand.mode = Mode::Indexed;
    operand.reg = reg(text.substr(open + 1, text.size() - open - 2));
    operand.value = Trim(text.substr(0, open));
  } else if (auto number = RegisterName(text)) {
    operand.mode = Mode::Register;
    operand.reg = *number;
  } else {
    operand.mode = Mode::Symbolic;
    operand.value = text;
  }
  return operand;
}

Operand ImmediateOperand(const std::string& value) { return {Mode::Immediate, -1, value}; }
Operand Reg(int reg) { return {Mode::Register, reg, ""}; }

// The emulated instructions, which the MSP430 spells as core ones with a constant or a
// register of its own: each is rewritten as the core instruction it stands for.
Instruction Canonical(Instruction in) {
  const std::string& m = in.mnemonic;
  auto with = [&](const char* core, std::vector<Operand> operands) {
    in.mnemonic = core;
    in.operands = std::move(operands);
    return in;
  };
  const auto arguments = in.operands;
  if (m == "clr") return with("mov", {ImmediateOperand("0"), arguments.at(0)});
  if (m == "tst") return with("cmp", {ImmediateOperand("0"), arguments.at(0)});
  if (m == "inc") return with("add", {ImmediateOperand("1"), arguments.at(0)});
  if (m == "incd") return with("add", {ImmediateOperand("2"), arguments.at(0)});
  if (m == "dec") return with("sub", {ImmediateOperand("1"), arguments.at(0)});
  if (m == "decd") return with("sub", {ImmediateOperand("2"), arguments.at(0)});
  if (m == "inv") return with("xor", {ImmediateOperand("-1"), arguments.at(0)});
  if (m == "rla") return with("add", {arguments.at(0), arguments.at(0)});
  if (m == "rlc") return with("addc", {arguments.at(0), arguments.at(0)});
  if (m == "adc") return with("addc", {ImmediateOperand("0"), arguments.at(0)});
  if (m == "sbc") return with("subc", {ImmediateOperand("0"), arguments.at(0)});
  if (m == "br") return with("mov", {arguments.at(0), Reg(0)});
  if (m == "jz") return with("jeq", arguments);
  if (m == "jnz") return with("jne", arguments);
  if (m == "jc") return with("jhs", arguments);
  if (m == "jnc") return with("jlo", arguments);
  return in;
}

// ---------------------------------------------------------------------------------------------
// The flags. The MSP430 and the 8086 both keep carry, zero, sign and overflow, and their zero,
// sign and overflow agree after every form below that sets them. Their carries differ in
// meaning: after a subtraction the MSP430's is set when nothing was borrowed and the 8086's
// when something was; after AND, BIT and XOR the MSP430's is "the result is not zero" and the
// 8086's is cleared. So the translation remembers what the 8086's carry says about the
// MSP430's at each point (`Sense`), and each reader of the carry is written for it.

enum Flag : unsigned { kC = 1, kZ = 2, kN = 4, kV = 8, kAll = 15 };

enum class Sense {
  Unset,    // not yet reached by the analysis
  Carry,    // the 8086's carry is the MSP430's
  Borrow,   // the 8086's carry is the MSP430's inverted
  NotZero,  // the MSP430's carry is the 8086's zero flag inverted
  Unknown,  // not known here: no reader of the carry may follow
};

Sense Meet(Sense a, Sense b) {
  if (a == Sense::Unset) return b;
  if (b == Sense::Unset || a == b) return a;
  return Sense::Unknown;
}

// The flags an MSP430 instruction reads and writes.
struct FlagUse {
  unsigned reads = 0;
  unsigned writes = 0;
};

FlagUse FlagsOfForm(const Instruction& in);

// An instruction that takes the status register as its source reads every flag.
FlagUse FlagsOf(const Instruction& in) {
  FlagUse use = FlagsOfForm(in);
  if (!in.operands.empty() && in.operands[0].mode == Mode::Register && in.operands[0].reg == 2)
    use.reads = kAll;
  return use;
}

FlagUse FlagsOfForm(const Instruction& in) {
  const std::string& m = in.mnemonic;
  if (m == "add" || m == "sub" || m == "cmp" || m == "and" || m == "bit" || m == "xor" ||
      m == "rra" || m == "sxt")
    return {0, kAll};
  if (m == "addc" || m == "subc" || m == "rrc") return {kC, kAll};
  if (m == "jeq" || m == "jne") return {kZ, 0};
  if (m == "jhs" || m == "jlo") return {kC, 0};
  if (m == "jn") return {kN, 0};
  if (m == "jge" || m == "jl") return {kN | kV, 0};
  if (m == "call") return {0, kAll};
  if (m == "clrc" || m == "setc") return {0, kC};
  return {0, 0};
}

// The registers an instruction reads and writes, beside the flags, for the liveness below: a
// register's word (bit 16 + r) and its high byte (bit 32 + r) apart, since a byte written to
// a register clears its high byte, which is worth writing only where it is read.
constexpr std::uint64_t LowBit(int reg) { return std::uint64_t{1} << (16 + reg); }
constexpr std::uint64_t HighBit(int reg) { return std::uint64_t{1} << (32 + reg); }
constexpr std::uint64_t Whole(int reg) { return LowBit(reg) | HighBit(reg); }

std::uint64_t Registers(int first, int last) {
  std::uint64_t mask = 0;
  for (int reg = first; reg <= last; ++reg) mask |= Whole(reg);
  return mask;
}

struct Effect {
  std::uint64_t uses = 0;
  std::uint64_t defines = 0;
};

bool WritesPc(const Instruction& in);
bool IsConditionalJump(const std::string& m);

Effect EffectsOf(const Instruction& in) {
  const FlagUse flags = FlagsOf(in);
  Effect effect{flags.reads, flags.writes};
  const std::string& m = in.mnemonic;
  // A register that holds a value: r4 to r15.
  auto general = [](const Operand& operand) { return operand.reg >= 4; };
  auto read = [&](const Operand& operand, bool byte) {
    if (!general(operand)) return;
    if (operand.mode == Mode::Register) {
      effect.uses |= byte ? LowBit(operand.reg) : Whole(operand.reg);
    } else {
      effect.uses |= Whole(operand.reg);
      if (operand.mode == Mode::AutoIncrement) effect.defines |= Whole(operand.reg);
    }
  };
  auto write = [&](const Operand& operand) {
    if (!general(operand)) return;
    if (operand.mode == Mode::Register) {
      effect.defines |= Whole(operand.reg);
    } else {
      read(operand, false);
    }
  };
  if (m == "call") {
    read(in.operands.at(0), false);
    effect.uses |= Registers(12, 15);
    effect.defines |= Registers(11, 15);
  } else if (m == "ret") {
    effect.uses |= Registers(4, 10) | Registers(12, 13);
  } else if (WritesPc(in)) {
    if (in.operands.at(0).mode != Mode::Immediate) effect.uses |= Registers(4, 15);
    read(in.operands[0], false);
  } else if (m == "push") {
    read(in.operands.at(0), false);
  } else if (m == "pop") {
    write(in.operands.at(0));
  } else if (in.operands.size() == 2) {
    read(in.operands[0], in.byte);
    const Operand& destination = in.operands[1];
    if (m != "mov") read(destination, in.byte);
    if (m != "cmp" && m != "bit") write(destination);
  } else if (in.operands.size() == 1 && !IsConditionalJump(m) && m != "jmp") {
    read(in.operands[0], in.byte || m == "sxt");
    write(in.operands[0]);
  }
  return effect;
}

bool IsConditionalJump(const std::string& m) {
  return m == "jeq" || m == "jne" || m == "jhs" || m == "jlo" || m == "jn" || m == "jge" ||
         m == "jl";
}

bool WritesPc(const Instruction& in) {
  return in.mnemonic == "mov" && in.operands.size() == 2 &&
         in.operands[1].mode == Mode::Register && in.operands[1].reg == 0;
}

// ---------------------------------------------------------------------------------------------
// The table. Each row is one MSP430 form beside the 8086 sequence it becomes. In a sequence,
// {d} is the destination and {s} the source, as the 8086 reaches them (a register, a byte
// half, a memory operand with its width, an immediate); the sequences that need a scratch
// register name it {t}, which is AX or a register saved around the instruction. A row may ask
// that some flags be unread after it (`deadFlags`), where the 8086 form would set them
// otherwise than the MSP430's; the rows are tried in order.

enum class Carry { None, Reads, ReadsInverted };  // what the 8086 form needs of the carry

struct Row {
  const char* mnemonic;  // MSP430 core form, `src, dst` as it writes them
  const char* source;    // a source immediate the row alone takes, or null
  const char* sequence;  // the 8086 form, destination first
  unsigned deadFlags;    // flags that must be unread after the instruction
  Sense sets;            // what the carry then says
  Carry carry;           // how the 8086 form reads the carry
  bool readsDestination;
  bool writesDestination;
  bool keepsFlags;  // the MSP430 form sets no flags but the 8086 one does
  bool registerDestination = false;  // the form takes a register as destination only
};

constexpr Row kRows[] = {
    // MSP430            source  8086                    dead  carry after      carry read
    {"mov", "0", "xor {d}, {d}", kAll, Sense::Unset, Carry::None, false, true, false, true},
    {"mov", nullptr, "mov {d}, {s}", 0, Sense::Unset, Carry::None, false, true, false},
    {"add", "1", "inc {d}", kC, Sense::Unknown, Carry::None, true, true, false},
    {"add", "2", "inc {d}\ninc {d}", kC, Sense::Unknown, Carry::None, true, true, false},
    {"add", nullptr, "add {d}, {s}", 0, Sense::Carry, Carry::None, true, true, false},
    {"addc", nullptr, "adc {d}, {s}", 0, Sense::Carry, Carry::Reads, true, true, false},
    {"sub", "1", "dec {d}", kC, Sense::Unknown, Carry::None, true, true, false},
    {"sub", "2", "dec {d}\ndec {d}", kC, Sense::Unknown, Carry::None, true, true, false},
    {"sub", nullptr, "sub {d}, {s}", 0, Sense::Borrow, Carry::None, true, true, false},
    {"subc", nullptr, "sbb {d}, {s}", 0, Sense::Borrow, Carry::ReadsInverted, true, true, false},
    {"cmp", "0", "test {d}, {d}", 0, Sense::Borrow, Carry::None, true, false, false, true},
    {"cmp", nullptr, "cmp {d}, {s}", 0, Sense::Borrow, Carry::None, true, false, false},
    {"bit", nullptr, "test {d}, {s}", 0, Sense::NotZero, Carry::None, true, false, false},
    {"and", nullptr, "and {d}, {s}", 0, Sense::NotZero, Carry::None, true, true, false},
    // XOR's overflow on the MSP430 is "both operands negative"; the 8086 clears it.
    {"xor", "-1", "not {d}", kAll, Sense::Unset, Carry::None, true, true, false},
    {"xor", nullptr, "xor {d}, {s}", kV, Sense::NotZero, Carry::None, true, true, false},
    {"bis", nullptr, "or {d}, {s}", 0, Sense::Unset, Carry::None, true, true, true},
    {"bic", "#", "and {d}, {ns}", 0, Sense::Unset, Carry::None, true, true, true},
    {"bic", nullptr, "mov {t}, {s}\nnot {t}\nand {d}, {t}", 0, Sense::Unset, Carry::None, true,
     true, true},
    {"rra", nullptr, "sar {d}, 1", 0, Sense::Carry, Carry::None, true, true, false},
    // RRC sets the MSP430's zero and sign from the result; the 8086's RCR leaves them.
    {"rrc", nullptr, "rcr {d}, 1", kZ | kN | kV, Sense::Carry, Carry::Reads, true, true, false},
    {"swpb", nullptr, "xchg {dl}, {dh}", 0, Sense::Unset, Carry::None, true, true, false},
    {"sxt", nullptr, "mov al, {dl}\ncbw\nmov {d}, ax", kAll, Sense::Unset, Carry::None, true,
     true, false},
    {"sxt", nullptr, "mov al, {dl}\ncbw\ntest ax, ax\nmov {d}, ax", 0, Sense::NotZero,
     Carry::None, true, true, false},
};

// The conditional jumps: the 8086 jump for each meaning of its carry. Zero, sign and overflow
// agree on both machines.
struct JumpRow {
  const char* msp430;
  const char* carry;    // when the 8086's carry is the MSP430's
  const char* borrow;   // when it is the MSP430's inverted
  const char* notZero;  // when the MSP430's carry is "not zero"
};

constexpr JumpRow kJumps[] = {
    {"jeq", "jz", "jz", "jz"},   {"jne", "jnz", "jnz", "jnz"}, {"jhs", "jc", "jnc", "jnz"},
    {"jlo", "jnc", "jc", "jz"},  {"jn", "js", "js", "js"},     {"jge", "jge", "jge", "jge"},
    {"jl", "jl", "jl", "jl"},
};

const char* Inverted(const std::string& jump) {
  static const std::map<std::string, const char*> kInverse{
      {"jz", "jnz"}, {"jnz", "jz"}, {"jc", "jnc"}, {"jnc", "jc"},
      {"js", "jns"}, {"jge", "jl"}, {"jl", "jge"}};
  return kInverse.at(jump);
}

// ---------------------------------------------------------------------------------------------
// One instruction's operands, as the 8086 reaches them.

// Where an operand's value is for the 8086.
struct Place {
  enum Kind { Register, Memory, Immediate } kind = Register;
  std::string text;      // register name, address expression, or immediate
  bool slot = false;     // the memory word that is an MSP430 register's home
};

std::string Rendered(const Place& place, bool byte) {
  if (place.kind == Place::Register) return place.text;
  if (place.kind == Place::Immediate) return place.text;
  return std::string(byte ? "byte" : "word") + " [" + place.text + "]";
}

std::string Displaced(const std::string& base, const std::string& displacement, int extra) {
  std::string text = base;
  if (!displacement.empty() && displacement != "0") text += "+(" + Expression(displacement) + ")";
  if (extra != 0) text += "+" + std::to_string(extra);
  return text;
}

// The register that an earlier instruction left holding the stack pointer, for the next one
// that addresses the stack, since the 8086 cannot address through SP; empty when none does.
struct StackCopy {
  std::string reg;
};

// The 8086 lines of one MSP430 instruction, with the registers it borrows saved around them.
class Lowering {
 public:
  // `busy`: the registers whose values the code needs during and after the instruction.
  Lowering(const Instruction& in, std::uint64_t busy, StackCopy* copy,
           std::vector<std::string>& out)
      : in_(in), busy_(busy), copy_(copy), out_(out) {
    for (const Operand& operand : in.operands) Note(operand);
  }

  // Each operand that addresses memory through a register without an address register gets
  // one, saved around the instruction; the scratch registers too. Then the operands' places.
  std::vector<Place> Places(std::size_t scratch) {
    std::vector<std::string> bases;
    for (const Operand& operand : in_.operands) {
      if (!IsAddress(operand)) continue;
      const std::string base = BaseOf(operand);
      if (Addresses(base)) continue;
      if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(base);
    }
    for (const std::string& base : bases) {
      if (base == "sp" && copy_ != nullptr && !copy_->reg.empty() &&
          used_.count(copy_->reg) == 0 && (busy_ & Whole(MspRegisterIn(copy_->reg))) == 0) {
        borrowed_[base] = copy_->reg;
        used_.insert(copy_->reg);
        reusedCopy_ = true;
        continue;
      }
      borrowed_[base] = Borrow({"bx", "si", "di", "bp"});
    }
    for (std::size_t count = 0; count < scratch; ++count) {
      scratch_.push_back(count == 0 ? std::string("ax") : Borrow({"bx", "cx", "dx"}));
    }
    for (const std::string& reg : saved_) out_.push_back("push " + reg);
    for (const std::string& base : bases) {
      if (base == "sp" && reusedCopy_) continue;
      const std::string& into = borrowed_[base];
      out_.push_back("mov " + into + ", " + Value(base));
    }
    std::vector<Place> places;
    for (const Operand& operand : in_.operands) places.push_back(PlaceOf(operand));
    return places;
  }

  const std::string& Scratch(std::size_t index) const { return scratch_.at(index); }

  // The auto-increments, then the borrowed registers given back.
  void Finish() {
    for (const Operand& operand : in_.operands) {
      if (operand.mode != Mode::AutoIncrement) continue;
      const std::string step = in_.byte ? "1" : "2";
      const std::string base = BaseOf(operand);
      if (Addresses(base)) {
        out_.push_back("lea " + base + ", [" + base + "+" + step + "]");
      } else {
        const std::string& reg = borrowed_.at(base);
        out_.push_back("lea " + reg + ", [" + reg + "+" + step + "]");
        out_.push_back("mov " + Value(base) + ", " + reg);
      }
    }
    for (auto reg = saved_.rbegin(); reg != saved_.rend(); ++reg) out_.push_back("pop " + *reg);
    Settle();
  }

 private:
  static bool IsAddress(const Operand& operand) {
    return operand.mode == Mode::Indexed || operand.mode == Mode::Indirect ||
           operand.mode == Mode::AutoIncrement;
  }

  std::string BaseOf(const Operand& operand) const {
    if (operand.reg == 1) return "sp";
    return HomeOf(operand.reg, in_.line).word;
  }

  static Place SlotPlace(const std::string& slot) { return {Place::Memory, slot, true}; }

  // A base register as an 8086 operand: the register, or the word that is its home.
  static std::string Value(const std::string& base) {
    return base.rfind("__r", 0) == 0 ? Rendered(SlotPlace(base), false) : base;
  }

  void Note(const Operand& operand) {
    if (operand.reg < 0) return;
    if (operand.reg == 1) return;
    if (operand.reg == 0 || operand.reg == 2 || operand.reg == 3) return;
    const Home& home = HomeOf(operand.reg, in_.line);
    if (!home.inMemory) used_.insert(home.word);
  }

  // A register whose value nothing needs is taken as it is; else one is saved around.
  std::string Borrow(std::initializer_list<const char*> candidates) {
    for (const char* reg : candidates) {
      if (used_.count(reg) == 0 && (busy_ & Whole(MspRegisterIn(reg))) == 0) {
        used_.insert(reg);
        return reg;
      }
    }
    for (const char* reg : candidates) {
      if (used_.count(reg) == 0) {
        used_.insert(reg);
        saved_.push_back(reg);
        return reg;
      }
    }
    throw TranslationError(in_.line, "no register left to borrow");
  }

  // What the stack copy is after the instruction: a register it loaded with the stack pointer
  // and kept (where nothing was saved, which would have moved the pointer), the copy it used,
  // or none when it changed the copy's register.
  void Settle() {
    if (copy_ == nullptr || reusedCopy_) return;
    auto loaded = borrowed_.find("sp");
    if (loaded != borrowed_.end() && saved_.empty()) {
      copy_->reg = loaded->second;
    } else if (used_.count(copy_->reg) != 0) {
      copy_->reg.clear();
    }
  }

  static int MspRegisterIn(const std::string& reg) {
    for (const Home& home : kHomes)
      if (home.word == reg) return home.msp430;
    return -1;
  }

  Place PlaceOf(const Operand& operand) const {
    switch (operand.mode) {
      case Mode::Immediate:
        return {Place::Immediate, Expression(operand.value)};
      case Mode::Absolute:
      case Mode::Symbolic:
        return {Place::Memory, Expression(operand.value)};
      case Mode::Register: {
        if (operand.reg == 1) return {Place::Register, "sp"};
        if (operand.reg == 0 || operand.reg == 2 || operand.reg == 3)
          throw TranslationError(in_.line, "this use of r" + std::to_string(operand.reg));
        const Home& home = HomeOf(operand.reg, in_.line);
        if (home.inMemory) return SlotPlace(home.word);
        return {Place::Register, home.word};
      }
      default: {
        const std::string base = BaseOf(operand);
        if (Addresses(base)) return {Place::Memory, Displaced(base, operand.value, 0)};
        // The stack pointer was copied after the saves, which moved it, unless an earlier
        // instruction's copy stands for it.
        const int moved =
            base == "sp" && !reusedCopy_ ? static_cast<int>(2 * saved_.size()) : 0;
        return {Place::Memory, Displaced(borrowed_.at(base), operand.value, moved)};
      }
    }
  }

  const Instruction& in_;
  std::uint64_t busy_;
  StackCopy* copy_;
  bool reusedCopy_ = false;
  std::vector<std::string>& out_;
  std::set<std::string> used_;
  std::vector<std::string> saved_;
  std::map<std::string, std::string> borrowed_;
  std::vector<std::string> scratch_;
};

std::string Substituted(std::string sequence, const std::map<std::string, std::string>& names) {
  for (const auto& [key, value] : names) {
    const std::string mark = "{" + key + "}";
    for (std::size_t at = sequence.find(mark); at != std::string::npos;
         at = sequence.find(mark, at + value.size()))
      sequence.replace(at, mark.size(), value);
  }
  return sequence;
}

// The sequence's lines, but for a move of a register to itself.
void Emit(std::vector<std::string>& out, const std::string& sequence) {
  std::istringstream lines(sequence);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t comma = line.find(", ");
    if (line.rfind("mov ", 0) == 0 && comma != std::string::npos &&
        line.substr(4, comma - 4) == line.substr(comma + 2))
      continue;
    out.push_back(line);
  }
}

// An MSP430 operand that the 8086 holds in one of its registers.
bool InRegister(const Operand& operand, std::size_t line) {
  if (operand.mode != Mode::Register) return false;
  return operand.reg == 1 || !HomeOf(operand.reg, line).inMemory;
}

bool Matches(const Row& row, const Instruction& in, unsigned liveAfter) {
  if (in.mnemonic != row.mnemonic) return false;
  if (row.source != nullptr) {
    if (in.operands.size() != 2 || in.operands[0].mode != Mode::Immediate) return false;
    if (std::string(row.source) != "#" && in.operands[0].value != row.source) return false;
  }
  if (row.registerDestination && !InRegister(in.operands.back(), in.line)) return false;
  return (row.deadFlags & liveAfter) == 0;
}

bool IsMemory(const Place& place) { return place.kind == Place::Memory; }

// One instruction of the table's forms: its operands reached, a scratch register where the
// 8086 cannot take both in one instruction or lacks a byte half, the row's sequence written.
void LowerRow(const Row& row, const Instruction& in, std::uint64_t live, std::uint64_t busy,
              StackCopy& copy, std::vector<std::string>& out) {
  const auto liveAfter = static_cast<unsigned>(live & kAll);
  const bool single = in.operands.size() == 1;
  const bool needsSequenceScratch = std::string(row.sequence).find("{t}") != std::string::npos;
  // First pass: how many scratch registers the operands need.
  Lowering probe(in, busy, &copy, out);
  std::vector<std::string> discard;
  Lowering counting(in, busy, nullptr, discard);
  std::vector<Place> guess = counting.Places(0);
  const Place& guessDestination = guess.back();
  const bool byte = in.byte;
  bool sourceScratch = false;
  bool destinationScratch = false;
  if (!single) {
    const Place& source = guess[0];
    const bool sourceNoByte = byte && source.kind == Place::Register && !HasBytes(source.text);
    const bool bothMemory = IsMemory(source) && IsMemory(guessDestination);
    sourceScratch = sourceNoByte || (bothMemory && !needsSequenceScratch);
  }
  destinationScratch = byte && guessDestination.kind == Place::Register &&
                       !HasBytes(guessDestination.text);
  // The byte halves of a register without them, or of a word of memory that XCHG cannot take
  // twice, are reached through a scratch register.
  const std::string sequence = row.sequence;
  if (sequence.find("{dh}") != std::string::npos &&
      (guessDestination.kind != Place::Register || !HasBytes(guessDestination.text)))
    destinationScratch = true;
  if (sequence.find("{dl}") != std::string::npos && guessDestination.kind == Place::Register &&
      !HasBytes(guessDestination.text))
    destinationScratch = true;
  if (byte && std::string(row.mnemonic) == "swpb")
    throw TranslationError(in.line, "a byte-wide swpb");
  // A move's destination is made where its source was loaded.
  const bool shared = sourceScratch && destinationScratch && !row.readsDestination;
  const std::size_t scratchCount = std::size_t{sourceScratch} +
                                   std::size_t{destinationScratch && !shared} +
                                   std::size_t{needsSequenceScratch};

  const bool keep = row.keepsFlags && liveAfter != 0;
  if (keep) out.push_back("pushf");
  std::vector<Place> places = probe.Places(scratchCount);
  std::size_t nextScratch = 0;
  std::map<std::string, std::string> names;
  if (needsSequenceScratch) {
    const std::string& t = probe.Scratch(nextScratch++);
    names["t"] = byte ? Low(t) : t;
  }
  if (!single) {
    Place source = places[0];
    if (sourceScratch) {
      const std::string& t = probe.Scratch(nextScratch++);
      if (source.kind == Place::Register) {
        out.push_back("mov " + t + ", " + source.text);
      } else {
        out.push_back("mov " + (byte ? Low(t) : t) + ", " + Rendered(source, byte));
      }
      source = {Place::Register, t};
    }
    names["s"] = (byte && source.kind == Place::Register) ? Low(source.text)
                                                          : Rendered(source, byte);
    names["ns"] = std::string(byte ? "0FFh" : "0FFFFh") + " & ~(" + source.text + ")";
  }
  Place destination = places.back();
  std::string home;  // the register the scratch stands for
  if (destinationScratch) {
    const std::string& t = shared ? probe.Scratch(nextScratch - 1) : probe.Scratch(nextScratch++);
    home = Rendered(destination, false);
    if (row.readsDestination) out.push_back("mov " + t + ", " + home);
    destination = {Place::Register, t};
  }
  const bool destinationRegister = destination.kind == Place::Register;
  names["d"] = (byte && destinationRegister) ? Low(destination.text)
                                             : Rendered(destination, byte);
  names["dl"] = destinationRegister ? Low(destination.text)
                                    : "byte [" + destination.text + "]";
  names["dh"] = destinationRegister ? High(destination.text)
                                    : "byte [" + destination.text + "+1]";
  Emit(out, Substituted(row.sequence, names));
  // A byte written to an MSP430 register clears its high byte, where that is read.
  const Operand& written = in.operands.back();
  if (byte && row.writesDestination && written.mode == Mode::Register &&
      (live & HighBit(written.reg)) != 0) {
    if (destinationRegister) {
      out.push_back("mov " + High(destination.text) + ", 0");
    } else if (destination.slot) {
      out.push_back("mov byte [" + destination.text + "+1], 0");
    }
  }
  if (destinationScratch && row.writesDestination) out.push_back("mov " + home + ", " + destination.text);
  probe.Finish();
  if (keep) out.push_back("popf");
}

// ---------------------------------------------------------------------------------------------
// The module: its lines read, the flags analysed over the whole control flow, each line
// written.

struct Item {
  enum Kind { Label, Code, Directive } kind = Code;
  std::string text;   // the label's name, or the directive's line
  Instruction instruction;
  std::size_t line = 0;
};

std::vector<std::string> SplitOperands(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!Trim(current).empty()) parts.push_back(current);
  return parts;
}

// The line without its comment; a `;` inside a string is the string's.
std::string WithoutComment(const std::string& line) {
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"' && (at == 0 || line[at - 1] != '\\')) quoted = !quoted;
    if (!quoted && line[at] == ';') return line.substr(0, at);
  }
  return line;
}

std::vector<Item> Parse(const std::string& source) {
  std::vector<Item> items;
  std::istringstream lines(source);
  std::size_t number = 0;
  for (std::string raw; std::getline(lines, raw);) {
    ++number;
    std::string text = Trim(WithoutComment(raw));
    while (!text.empty()) {
      // Labels first: `name:` at the start.
      std::size_t end = 0;
      while (end < text.size() && NamePart(text[end])) ++end;
      if (end > 0 && end < text.size() && text[end] == ':') {
        items.push_back({Item::Label, text.substr(0, end), {}, number});
        text = Trim(text.substr(end + 1));
        continue;
      }
      if (text[0] == '.') {
        items.push_back({Item::Directive, text, {}, number});
      } else {
        Item item{Item::Code, "", {}, number};
        const std::size_t space = text.find_first_of(" \t");
        std::string mnemonic = text.substr(0, space);
        std::string rest = space == std::string::npos ? "" : text.substr(space);
        if (mnemonic.size() > 2 && mnemonic.compare(mnemonic.size() - 2, 2, ".b") == 0) {
          item.instruction.byte = true;
          mnemonic.resize(mnemonic.size() - 2);
        } else if (mnemonic.size() > 2 && mnemonic.compare(mnemonic.size() - 2, 2, ".w") == 0) {
          mnemonic.resize(mnemonic.size() - 2);
        }
        item.instruction.mnemonic = mnemonic;
        item.instruction.line = number;
        for (const std::string& part : SplitOperands(rest))
          item.instruction.operands.push_back(ParseOperand(part, number));
        item.instruction = Canonical(item.instruction);
        items.push_back(item);
      }
      break;
    }
  }
  return items;
}

// The label a jump or a call names, if it names one.
std::optional<std::string> Target(const Instruction& in) {
  if (IsConditionalJump(in.mnemonic) || in.mnemonic == "jmp") {
    return Trim(in.operands.at(0).value);
  }
  if (WritesPc(in) && in.operands[0].mode == Mode::Immediate) return in.operands[0].value;
  return std::nullopt;
}

struct Flow {
  std::vector<std::vector<std::size_t>> successors;  // by item
  std::vector<bool> entry;                           // reached from outside the code's flow
};

Flow Analyse(const std::vector<Item>& items) {
  Flow flow;
  flow.successors.resize(items.size());
  flow.entry.assign(items.size(), false);
  std::map<std::string, std::size_t> labels;
  for (std::size_t at = 0; at < items.size(); ++at)
    if (items[at].kind == Item::Label) labels[items[at].text] = at;
  // A local label is reached by the jumps that name it; every other one (a function, a jump
  // table's entry, below) from anywhere.
  for (std::size_t at = 0; at < items.size(); ++at) {
    const Item& item = items[at];
    if (item.kind == Item::Label && item.text.rfind(".L", 0) != 0) flow.entry[at] = true;
    if (item.kind != Item::Code) {
      if (at + 1 < items.size()) flow.successors[at].push_back(at + 1);
      continue;
    }
    const Instruction& in = item.instruction;
    const auto target = Target(in);
    const bool ends = in.mnemonic == "jmp" || in.mnemonic == "ret" || WritesPc(in);
    if (!ends && at + 1 < items.size()) flow.successors[at].push_back(at + 1);
    if (target && labels.count(*target) != 0) flow.successors[at].push_back(labels[*target]);
  }
  if (!items.empty()) flow.entry[0] = true;
  // Jump-table entries name blocks from data: those blocks are entries too.
  for (const Item& item : items) {
    if (item.kind != Item::Directive) continue;
    for (const auto& [name, at] : labels)
      if (item.text.find(name) != std::string::npos && item.text.rfind(".size", 0) != 0)
        flow.entry[at] = true;
  }
  return flow;
}

// For each item, the MSP430 flags and registers that some later instruction reads before one
// writes them.
std::vector<std::uint64_t> LiveAfter(const std::vector<Item>& items, const Flow& flow) {
  std::vector<std::uint64_t> liveIn(items.size(), 0);
  std::vector<std::uint64_t> liveOut(items.size(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t at = items.size(); at-- > 0;) {
      std::uint64_t out = 0;
      for (std::size_t next : flow.successors[at]) out |= liveIn[next];
      std::uint64_t in = out;
      if (items[at].kind == Item::Code) {
        const Effect effect = EffectsOf(items[at].instruction);
        in = effect.uses | (out & ~effect.defines);
      }
      if (in != liveIn[at] || out != liveOut[at]) {
        liveIn[at] = in;
        liveOut[at] = out;
        changed = true;
      }
    }
  }
  return liveOut;
}

const Row& RowFor(const Instruction& in, unsigned liveAfter) {
  for (const Row& row : kRows)
    if (Matches(row, in, liveAfter)) return row;
  throw TranslationError(in.line, "no 8086 form for " + in.mnemonic +
                                      (liveAfter != 0 ? " with its flags read after it" : ""));
}

// What the 8086's carry says after an instruction, given what it said before.
Sense SenseAfter(const Item& item, unsigned liveAfter, Sense before) {
  if (item.kind != Item::Code) return before;
  const Instruction& in = item.instruction;
  if (in.mnemonic == "call") return Sense::Unknown;
  if (in.mnemonic == "clrc" || in.mnemonic == "setc") return Sense::Carry;
  for (const Row& row : kRows) {
    if (!Matches(row, in, liveAfter)) continue;
    return row.sets == Sense::Unset ? before : row.sets;
  }
  return before;
}

std::vector<Sense> SensesBefore(const std::vector<Item>& items, const Flow& flow,
                                const std::vector<unsigned>& live) {
  std::vector<Sense> before(items.size(), Sense::Unset);
  for (std::size_t at = 0; at < items.size(); ++at)
    if (flow.entry[at]) before[at] = Sense::Unknown;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t at = 0; at < items.size(); ++at) {
      if (before[at] == Sense::Unset) continue;
      const Sense after = SenseAfter(items[at], live[at], before[at]);
      for (std::size_t next : flow.successors[at]) {
        const Sense met = Meet(before[next], after);
        if (met != before[next]) {
          before[next] = met;
          changed = true;
        }
      }
    }
  }
  return before;
}

// The 8086's carry made what the row's form reads: the MSP430's carry, or its inverse.
void SenseForCarry(Carry need, Sense sense, std::size_t line, std::vector<std::string>& out) {
  if (need == Carry::None) return;
  const bool wantInverted = need == Carry::ReadsInverted;
  if (sense == Sense::Carry) {
    if (wantInverted) out.push_back("cmc");
  } else if (sense == Sense::Borrow) {
    if (!wantInverted) out.push_back("cmc");
  } else {
    throw TranslationError(line, "a carry read where its meaning is not known");
  }
}

// A call, a jump through a register or a table, a push: what the 8086 takes as one operand,
// memory reached through a borrowed register first loaded into AX, since nothing may stay
// pushed across the call or the jump.
std::string SingleOperand(const Instruction& in, const Operand& operand, std::uint64_t busy,
                          std::vector<std::string>& out) {
  Instruction reading = in;
  reading.operands = {operand};
  Lowering lowering(reading, busy, nullptr, out);
  const std::size_t before = out.size();
  const Place place = lowering.Places(0).at(0);
  if (out.size() == before && operand.mode != Mode::AutoIncrement) return Rendered(place, false);
  out.push_back("mov ax, " + Rendered(place, false));
  lowering.Finish();
  return "ax";
}

// The MSP430's status register read as a word (C bit 0, Z bit 1, N bit 2, V bit 8), which LLVM
// does to take a comparison's carry as a number: the routine `kStatusRoutine` builds it in AX
// from the 8086's flags, the carry first made the MSP430's, by the entry for what the carry
// says; it gives the flags back as they were, so that each reading is one call.
constexpr const char* kStatusRoutine =
    "..@status_not_zero:\n"
    "pushf\n"
    "pushf\n"
    "pop ax\n"
    "and al, 0FEh\n"
    "test al, 40h\n"
    "jnz ..@status_bits\n"
    "or al, 1\n"
    "jmp short ..@status_bits\n"
    "..@status_borrow:\n"
    "pushf\n"
    "pushf\n"
    "pop ax\n"
    "xor al, 1\n"
    "jmp short ..@status_bits\n"
    "..@status:\n"
    "pushf\n"
    "pushf\n"
    "pop ax\n"
    "..@status_bits:\n"
    "push cx\n"
    "mov cx, ax\n"
    "and ax, 1\n"
    "test cl, 40h\n"
    "jz ..@status_zero\n"
    "or al, 2\n"
    "..@status_zero:\n"
    "test cl, 80h\n"
    "jz ..@status_sign\n"
    "or al, 4\n"
    "..@status_sign:\n"
    "test ch, 8\n"
    "jz ..@status_overflow\n"
    "or ah, 1\n"
    "..@status_overflow:\n"
    "pop cx\n"
    "popf\n"
    "ret\n";

constexpr const char* kStatusWord = "__status_word";

// AX made the MSP430's status register; the flags stay as they were.
void StatusIntoAx(const Instruction& in, Sense sense, std::vector<std::string>& out) {
  if (sense != Sense::Carry && sense != Sense::Borrow && sense != Sense::NotZero)
    throw TranslationError(in.line, "the status register read where its carry is not known");
  out.push_back(sense == Sense::NotZero ? "call ..@status_not_zero"
                : sense == Sense::Borrow  ? "call ..@status_borrow"
                                          : "call ..@status");
}

void LowerStatusRead(const Instruction& in, Sense sense, std::vector<std::string>& out) {
  StatusIntoAx(in, sense, out);
  const Operand& destination = in.operands[1];
  if (destination.mode == Mode::Register && destination.reg != 1) {
    const Home& home = HomeOf(destination.reg, in.line);
    out.push_back(home.inMemory ? std::string("mov word [") + home.word + "], ax"
                                : std::string("mov ") + home.word + ", ax");
  } else {
    throw TranslationError(in.line, "the status register read into memory");
  }
}

void LowerCode(const Instruction& in, std::uint64_t live, Sense sense, std::size_t& jump,
               const Options& options, StackCopy& copy, std::vector<std::string>& out) {
  const auto liveAfter = static_cast<unsigned>(live & kAll);
  const std::uint64_t busy = live | EffectsOf(in).uses;
  const std::string& m = in.mnemonic;
  if (IsConditionalJump(m)) {
    const JumpRow* row = nullptr;
    for (const JumpRow& candidate : kJumps)
      if (m == candidate.msp430) row = &candidate;
    const bool readsCarry = m == "jhs" || m == "jlo";
    if (readsCarry && sense != Sense::Carry && sense != Sense::Borrow && sense != Sense::NotZero)
      throw TranslationError(in.line, "a carry read where its meaning is not known");
    const std::string x86 = sense == Sense::Borrow    ? row->borrow
                            : sense == Sense::NotZero ? row->notZero
                                                      : row->carry;
    const std::string target = Expression(in.operands.at(0).value);
    const std::size_t id = jump++;
    if (options.longJumps.count(id) != 0) {
      out.push_back(std::string(Inverted(x86)) + " short ..@jump" + std::to_string(id) +
                    " ; jump " + std::to_string(id));
      out.push_back("jmp " + target);
      out.push_back("..@jump" + std::to_string(id) + ":");
    } else {
      out.push_back(x86 + " short " + target + " ; jump " + std::to_string(id));
    }
    return;
  }
  if (m == "jmp") {
    out.push_back("jmp " + Expression(in.operands.at(0).value));
    return;
  }
  if (m == "ret") {
    out.push_back("ret");
    return;
  }
  if (m == "nop") {
    out.push_back("nop");
    return;
  }
  // The carry set or cleared, as a shift that takes it in asks.
  if (m == "clrc" || m == "setc") {
    out.push_back(m == "clrc" ? "clc" : "stc");
    return;
  }
  if (m == "call" || WritesPc(in)) {
    const Operand& operand = in.operands.at(0);
    const std::string verb = m == "call" ? "call " : "jmp ";
    if (operand.mode == Mode::Immediate) {
      out.push_back(verb + Expression(operand.value));
    } else {
      out.push_back(verb + SingleOperand(in, operand, busy, out));
    }
    return;
  }
  if (m == "push") {
    if (in.byte) throw TranslationError(in.line, "a byte-wide push");
    const Operand& operand = in.operands.at(0);
    if (operand.mode == Mode::Register && operand.reg != 1 && !HomeOf(operand.reg, in.line).inMemory) {
      out.push_back(std::string("push ") + HomeOf(operand.reg, in.line).word);
    } else if (operand.mode == Mode::Immediate) {
      out.push_back("mov ax, " + Expression(operand.value));
      out.push_back("push ax");
    } else {
      out.push_back("push " + SingleOperand(in, operand, busy, out));
    }
    return;
  }
  if (m == "pop") {
    const Operand& operand = in.operands.at(0);
    if (operand.mode != Mode::Register || operand.reg == 1)
      throw TranslationError(in.line, "a pop into anything but a register");
    const Home& home = HomeOf(operand.reg, in.line);
    out.push_back(home.inMemory ? std::string("pop word [") + home.word + "]"
                                : std::string("pop ") + home.word);
    return;
  }
  if (m == "mov" && in.operands.size() == 2 && in.operands[0].mode == Mode::Register &&
      in.operands[0].reg == 2) {
    LowerStatusRead(in, sense, out);
    return;
  }
  const Row& row = RowFor(in, liveAfter);
  if (!in.operands.empty() && in.operands[0].mode == Mode::Register && in.operands[0].reg == 2 &&
      in.operands.size() == 2) {
    // The status register as a source: made in the word kStatusWord first, which then stands
    // for it, since the sequences may need AX.
    Instruction reading = in;
    reading.operands[0] = {Mode::Absolute, -1, kStatusWord};
    StatusIntoAx(in, sense, out);
    out.push_back(std::string("mov [$") + kStatusWord + "], ax");
    SenseForCarry(row.carry, sense, in.line, out);
    LowerRow(row, reading, live, busy, copy, out);
    return;
  }
  SenseForCarry(row.carry, sense, in.line, out);
  LowerRow(row, in, live, busy, copy, out);
}

// ---------------------------------------------------------------------------------------------
// Data directives.

enum class Section { Text, Data, Bss, None };

Section SectionNamed(const std::string& name, const std::string& flags) {
  if (name.rfind(".text", 0) == 0) return Section::Text;
  if (name.rfind(".bss", 0) == 0 || flags.find("@nobits") != std::string::npos)
    return Section::Bss;
  if (name.rfind(".rodata", 0) == 0 || name.rfind(".data", 0) == 0) return Section::Data;
  return Section::None;
}

// The bytes of a quoted assembler string, its escapes read.
std::vector<std::uint8_t> StringBytes(const std::string& quoted, std::size_t line) {
  std::vector<std::uint8_t> bytes;
  const std::size_t open = quoted.find('"');
  const std::size_t close = quoted.rfind('"');
  if (open == std::string::npos || close == open) throw TranslationError(line, "no string");
  for (std::size_t at = open + 1; at < close; ++at) {
    char c = quoted[at];
    if (c != '\\') {
      bytes.push_back(static_cast<std::uint8_t>(c));
      continue;
    }
    c = quoted[++at];
    if (c >= '0' && c <= '7') {
      int value = 0;
      for (int digits = 0; digits < 3 && at < close && quoted[at] >= '0' && quoted[at] <= '7';
           ++digits)
        value = value * 8 + (quoted[at++] - '0');
      --at;
      bytes.push_back(static_cast<std::uint8_t>(value));
    } else if (c == 'x') {
      int value = 0;
      while (at + 1 < close && std::isxdigit(static_cast<unsigned char>(quoted[at + 1])))
        value = value * 16 + std::stoi(std::string(1, quoted[++at]), nullptr, 16);
      bytes.push_back(static_cast<std::uint8_t>(value));
    } else {
      static const std::map<char, std::uint8_t> kEscapes{
          {'n', 10}, {'r', 13}, {'t', 9}, {'b', 8}, {'f', 12}, {'"', 34}, {'\\', 92}};
      auto found = kEscapes.find(c);
      if (found == kEscapes.end()) throw TranslationError(line, "an unknown escape");
      bytes.push_back(found->second);
    }
  }
  return bytes;
}

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
  std::string out = "db ";
  bool open = false;
  bool first = true;
  for (std::uint8_t byte : bytes) {
    const bool plain = byte >= 32 && byte < 127 && byte != '\'';
    if (plain) {
      if (!open) {
        out += first ? "'" : ", '";
        open = true;
      }
      out += static_cast<char>(byte);
    } else {
      if (open) out += "'";
      open = false;
      out += (first ? "" : ", ") + std::to_string(byte);
    }
    first = false;
  }
  if (open) out += "'";
  return out;
}

struct Output {
  std::vector<std::string> text, data, bss;
  Section current = Section::Text;
  std::vector<std::string>& Here(std::size_t line) {
    switch (current) {
      case Section::Text:
        return text;
      case Section::Data:
        return data;
      case Section::Bss:
        return bss;
      default:
        throw TranslationError(line, "data outside the program's sections");
    }
  }
};

void Directive(const Item& item, Output& out) {
  const std::string& text = item.text;
  const std::size_t space = text.find_first_of(" \t");
  const std::string name = text.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : Trim(text.substr(space));
  auto arguments = [&] { return SplitOperands(rest); };
  if (name == ".text") {
    out.current = Section::Text;
  } else if (name == ".data") {
    out.current = Section::Data;
  } else if (name == ".bss") {
    out.current = Section::Bss;
  } else if (name == ".section") {
    const auto parts = arguments();
    const std::string section = Trim(parts.at(0));
    out.current = SectionNamed(section, rest);
    if (out.current == Section::None && section.find("init_array") != std::string::npos)
      throw TranslationError(item.line, "constructors run before the program, which DOS lacks");
  } else if (name == ".p2align" || name == ".balign" || name == ".align") {
    const int power = std::stoi(Trim(arguments().at(0)));
    const int bytes = name == ".p2align" ? 1 << power : power;
    // Code needs no alignment on an 8086; data words are read faster on an even address.
    if (out.current == Section::Data && bytes > 1) out.data.push_back("align 2, db 0");
    if (out.current == Section::Bss && bytes > 1) out.bss.push_back("alignb 2");
  } else if (name == ".asciz" || name == ".ascii" || name == ".string") {
    auto bytes = StringBytes(rest, item.line);
    if (name != ".ascii") bytes.push_back(0);
    out.Here(item.line).push_back(Bytes(bytes));
  } else if (name == ".byte" || name == ".short" || name == ".word" || name == ".long" ||
             name == ".quad") {
    const std::string unit = name == ".byte"                       ? "db "
                             : name == ".short" || name == ".word" ? "dw "
                             : name == ".long"                     ? "dd "
                                                                   : "dq ";
    std::string line = unit;
    bool first = true;
    for (const std::string& value : arguments()) {
      line += (first ? "" : ", ") + Expression(Trim(value));
      first = false;
    }
    out.Here(item.line).push_back(line);
  } else if (name == ".zero" || name == ".space") {
    const std::string count = Trim(arguments().at(0));
    if (out.current == Section::Bss) {
      out.bss.push_back("resb " + count);
    } else {
      out.Here(item.line).push_back("times " + count + " db 0");
    }
  } else if (name == ".comm" || name == ".lcomm") {
    const auto parts = arguments();
    out.bss.push_back("alignb 2");
    out.bss.push_back(Symbol(Trim(parts.at(0))) + ": resb " + Trim(parts.at(1)));
  } else if (name == ".set" || name == ".equ") {
    const auto parts = arguments();
    // A name for a value, in whatever section the line stands.
    out.data.push_back(Symbol(Trim(parts.at(0))) + " equ " + Expression(Trim(parts.at(1))));
  } else if (name == ".globl" || name == ".type" || name == ".size" || name == ".file" ||
             name == ".ident" || name == ".addrsig" || name == ".addrsig_sym" ||
             name == ".local" || name == ".hidden" || name == ".weak") {
    // Symbol bookkeeping of an object file: one module has none to keep.
  } else {
    throw TranslationError(item.line, "an unknown directive " + name);
  }
}

// `%define NEEDS_name` for each name the module uses and does not define, so that the run time
// assembled beside it leaves out what no program calls.
std::string Needs(const Output& out) {
  std::set<std::string> defined;
  std::set<std::string> named;
  for (const auto* lines : {&out.text, &out.data, &out.bss}) {
    for (const std::string& line : *lines) {
      for (std::size_t at = line.find('$'); at != std::string::npos; at = line.find('$', at)) {
        std::size_t end = ++at;
        while (end < line.size() && NamePart(line[end])) ++end;
        const std::string name = line.substr(at, end - at);
        if (end < line.size() && line[end] == ':' && at == 1) {
          defined.insert(name);
        } else {
          named.insert(name);
        }
        at = end;
      }
    }
  }
  std::string needs;
  for (const std::string& name : named)
    if (defined.count(name) == 0) needs += "%define NEEDS_" + name + "\n";
  return needs;
}

// An instruction after which an earlier copy of the stack pointer no longer holds it, or that
// leaves the code's straight line.
bool MovesStack(const Instruction& in) {
  const std::string& m = in.mnemonic;
  if (m == "push" || m == "pop" || m == "call" || m == "ret" || m == "jmp" || WritesPc(in))
    return true;
  for (const Operand& operand : in.operands)
    if (operand.mode == Mode::Register && (operand.reg == 1 || operand.reg == 2)) return true;
  return false;
}

// Whether `line` loads AX from where `previous` has just stored it, a load that changes nothing:
// a sequence that reaches a register's byte or a home in memory through AX leaves it there.
bool ReloadsAx(const std::string& previous, const std::string& line) {
  const std::string from = "mov ax, ";
  if (line.rfind(from, 0) != 0 || previous.rfind("mov ", 0) != 0) return false;
  return previous == "mov " + line.substr(from.size()) + ", ax";
}

}  // namespace

Translation Translate(const std::string& msp430, const Options& options) {
  const std::vector<Item> items = Parse(msp430);
  const Flow flow = Analyse(items);
  const std::vector<std::uint64_t> live = LiveAfter(items, flow);
  std::vector<unsigned> liveFlags;
  for (std::uint64_t mask : live) liveFlags.push_back(static_cast<unsigned>(mask & kAll));
  const std::vector<Sense> senses = SensesBefore(items, flow, liveFlags);
  Output out;
  std::size_t jump = 0;
  StackCopy copy;
  for (std::size_t at = 0; at < items.size(); ++at) {
    const Item& item = items[at];
    if (item.kind == Item::Directive) {
      Directive(item, out);
      copy.reg.clear();
    } else if (item.kind == Item::Label) {
      out.Here(item.line).push_back(Symbol(item.text) + ":");
      copy.reg.clear();
    } else {
      if (out.current != Section::Text) throw TranslationError(item.line, "code outside .text");
      LowerCode(item.instruction, live[at], senses[at], jump, options, copy, out.text);
      if (MovesStack(item.instruction)) copy.reg.clear();
    }
  }
  std::string assembly = Needs(out) + "section .text\n";
  bool readsStatus = false;
  for (std::size_t at = 0; at < out.text.size(); ++at) {
    const std::string& line = out.text[at];
    if (at > 0 && ReloadsAx(out.text[at - 1], line)) continue;
    assembly += line + "\n";
    readsStatus = readsStatus || line.rfind("call ..@status", 0) == 0;
  }
  if (readsStatus) assembly += kStatusRoutine;
  assembly += "section .data\n";
  for (const std::string& line : out.data) assembly += line + "\n";
  assembly += "section .bss\nalignb 2\n";
  for (const Home& home : kHomes)
    if (home.inMemory) assembly += std::string(home.word) + ": resw 1\n";
  if (readsStatus) assembly += std::string("$") + kStatusWord + ": resw 1\n";
  for (const std::string& line : out.bss) assembly += line + "\n";
  return {assembly, jump};
}

std::map<int, RegisterUse> CountRegisterUse(const std::string& msp430) {
  std::map<int, RegisterUse> uses;
  for (const Item& item : Parse(msp430)) {
    if (item.kind != Item::Code) continue;
    for (const Operand& operand : item.instruction.operands) {
      if (operand.reg < 4) continue;
      RegisterUse& use = uses[operand.reg];
      ++use.uses;
      if (operand.mode != Mode::Register) ++use.addresses;
      if (item.instruction.byte) ++use.bytes;
    }
  }
  return uses;
}

namespace {

// One function's own stack and what it calls.
struct Frame {
  std::size_t bytes = 2;  // the return address
  std::set<std::string> calls;
  bool callsThroughRegister = false;
};

struct CallGraph {
  std::map<std::string, Frame> frames;
  std::set<std::string> addressTaken;
};

CallGraph GraphOf(const std::string& msp430) {
  CallGraph graph;
  Frame* frame = nullptr;
  for (const Item& item : Parse(msp430)) {
    if (item.kind == Item::Label && item.text.rfind(".L", 0) != 0) {
      frame = &graph.frames[item.text];
      continue;
    }
    // A name in data or in an immediate operand may be called through a register.
    auto noteNames = [&](const std::string& text) {
      for (std::size_t at = 0; at < text.size();) {
        if (!NameStart(text[at])) {
          ++at;
          continue;
        }
        std::size_t end = at;
        while (end < text.size() && NamePart(text[end])) ++end;
        graph.addressTaken.insert(text.substr(at, end - at));
        at = end;
      }
    };
    if (item.kind == Item::Directive) {
      if (item.text.rfind(".short", 0) == 0 || item.text.rfind(".long", 0) == 0)
        noteNames(item.text.substr(6));
      continue;
    }
    if (item.kind != Item::Code || frame == nullptr) continue;
    const Instruction& in = item.instruction;
    if (in.mnemonic == "push") frame->bytes += 2;
    if (in.mnemonic == "sub" && in.operands.size() == 2 && in.operands[0].mode == Mode::Immediate &&
        in.operands[1].mode == Mode::Register && in.operands[1].reg == 1)
      frame->bytes += static_cast<std::size_t>(std::stoul(in.operands[0].value));
    if (in.mnemonic == "call") {
      if (in.operands.at(0).mode == Mode::Immediate) {
        frame->calls.insert(in.operands[0].value);
      } else {
        frame->callsThroughRegister = true;
      }
    } else {
      for (const Operand& operand : in.operands)
        if (operand.mode == Mode::Immediate) noteNames(operand.value);
    }
  }
  return graph;
}

StackUse Deepest(const CallGraph& graph, const std::string& function, std::size_t outside,
                 std::vector<std::string>& active, std::map<std::string, StackUse>& known) {
  if (auto found = known.find(function); found != known.end()) return found->second;
  auto frame = graph.frames.find(function);
  if (frame == graph.frames.end()) return {outside, {function}};
  if (std::find(active.begin(), active.end(), function) != active.end())
    throw TranslationError(0, "a chain of calls through " + function + " calls it again");
  active.push_back(function);
  std::set<std::string> callees = frame->second.calls;
  if (frame->second.callsThroughRegister)
    for (const auto& [name, other] : graph.frames)
      if (graph.addressTaken.count(name) != 0) callees.insert(name);
  StackUse deepest;
  for (const std::string& callee : callees) {
    StackUse use = Deepest(graph, callee, outside, active, known);
    if (use.bytes > deepest.bytes) deepest = use;
  }
  active.pop_back();
  deepest.bytes += frame->second.bytes;
  deepest.chain.insert(deepest.chain.begin(), function);
  known[function] = deepest;
  return deepest;
}

}  // namespace

StackUse DeepestStack(const std::string& msp430, const std::string& entry, std::size_t outside) {
  const CallGraph graph = GraphOf(msp430);
  std::vector<std::string> active;
  std::map<std::string, StackUse> known;
  return Deepest(graph, entry, outside, active, known);
}

std::set<std::size_t> JumpsOnLines(const std::string& assembly, const std::set<std::size_t>& lines) {
  std::set<std::size_t> jumps;
  std::istringstream text(assembly);
  std::size_t number = 0;
  for (std::string line; std::getline(text, line);) {
    ++number;
    if (lines.count(number) == 0) continue;
    const std::size_t mark = line.find("; jump ");
    if (mark != std::string::npos) jumps.insert(std::stoul(line.substr(mark + 7)));
  }
  return jumps;
}

}  // namespace translator
