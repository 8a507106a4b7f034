#!/usr/bin/env bash
# Lists functions that are defined but named nowhere else: a function or method whose name, in
# every tracked C++ file (comments and string literals left out), appears only where it is
# declared or defined. A heuristic, not a check: a name shared by a used function elsewhere hides
# an unused one, and a function reached only from outside the tree (a loader's export, a library's
# virtual the tree overrides) is left out by the rules below; read each line before removing it.
#   list-unused.sh [FOLDER...]  only the functions defined under these folders (default: all)
#   --count                     prints only how many there are
#   --in DIR                    the tracked files of another work tree (the ratchet's self-test)
# Prints "path:line: Name" per function, sorted. scripts/check-unused.sh holds the count to the
# ceiling of scripts/unused-ceiling.txt in the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

count_only=0
folders=()
while [ $# -gt 0 ]; do
    case "$1" in
    --count) count_only=1 ;;
    --in)
        cd "$2"
        shift
        ;;
    *) folders+=("$1") ;;
    esac
    shift
done

git ls-files -- '*.cpp' '*.cc' '*.h' '*.hpp' '*.inc' | python3 /dev/fd/3 "$count_only" "${folders[@]}" 3<<'EOF'
import re
import sys
from collections import Counter, defaultdict

count_only = sys.argv[1] == "1"
folders = [f.rstrip("/") + "/" for f in sys.argv[2:]]

# Called from outside the tree: program and fuzzer entry points, test framework hooks, the
# exported functions of the control libraries and of the program.
OUTSIDE = {
    "main", "LLVMFuzzerTestOneInput", "LLVMFuzzerInitialize", "SetUp", "TearDown", "TestBody",
    "SetUpTestSuite", "TearDownTestSuite", "DllRegisterServer", "DllUnregisterServer",
    "DllGetClassObject", "DllCanUnloadNow", "AMR_Encode_Init", "AMR_Encode_Frame", "AMR_Encode_Exit",
}
KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "catch", "decltype", "alignof", "static_assert",
    "defined", "operator", "new", "delete", "throw", "requires", "noexcept", "alignas", "co_return",
}


# Where the next comment or literal may start.
special = re.compile(r'//|/\*|R"|["\']')
raw_open = re.compile(r'R"([^(\s]*)\(')


def strip(text):
    """The text with comments, string and character literals blanked (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        m = special.search(text, i)
        if not m:
            out.append(text[i:])
            break
        out.append(text[i : m.start()])
        i = m.start()
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = raw_open.match(text, i)
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, m.end())
            j = n if j < 0 else j + len(end)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            if c == "'" and i > 0 and (text[i - 1].isalnum()):  # a digit separator (1'000)
                out.append(c)
                i += 1
                continue
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


ident = re.compile(r"[A-Za-z_]\w*")
# A declaration or definition of a function on one line: a name followed by "(", preceded by a
# type or a qualifier (not by an operator, "return", "." or "->", which make it a call).
decl = re.compile(
    r"^(?P<indent>\s*)(?:(?:template\s*<[^>]*>\s*)?(?:static|virtual|inline|explicit|constexpr|consteval|"
    r"friend|extern|\[\[nodiscard\]\])\s+)*"
    r"(?P<type>(?:const\s+)?[A-Za-z_][\w:<>,\s\*&]*?[\s\*&])"
    r"(?P<qual>(?:[A-Za-z_]\w*(?:<[^>]*>)?::)*)(?P<name>~?[A-Za-z_]\w*)\s*\((?P<rest>.*)$"
)

breaks = re.compile(r"[{};]")
counts = Counter()
sites = defaultdict(list)  # name -> [(path, line, is_override)]
classes = set()
for path in sys.stdin.read().split():
    try:
        text = strip(open(path, encoding="utf-8", errors="replace").read())
    except OSError:
        continue
    counts.update(ident.findall(text))
    classes.update(re.findall(r"\b(?:class|struct|union|enum)\s+(?:[A-Z_]+\s+)?([A-Za-z_]\w*)", text))
    head = ""  # the statement read so far
    scopes = []  # what each open brace opened: "n" namespace, "c" class, "b" a block or a body
    for number, line in enumerate(text.split("\n"), 1):
        m = decl.match(line)
        # Only at file, namespace or class scope: inside a body "T name(args);" makes a variable.
        in_body = any(kind == "b" for kind in scopes)
        if m and not in_body and not line.lstrip().startswith("#"):
            name = m.group("name")
            type_words = m.group("type").split()
            head = line[: m.start("name")]
            if (name not in KEYWORDS and not name.startswith("~") and type_words
                    and type_words[-1] not in {"return", "else", "case", "goto", "co_await", "throw", "new", "delete"}
                    and not re.search(r"[=.>(,!]\s*$|->\s*$|\breturn\b", head)):
                rest = m.group("rest")
                sites[name].append((path, number, bool(re.search(r"\boverride\b|\bfinal\b", rest))))
        # The braces and semicolons of the line; what lies between them is the statement read.
        line += "\n"
        after = 0
        for b in breaks.finditer(line):
            c = b.group()
            if c == "{":
                head += line[after : b.start()]
                # What the brace opens, by the statement before it (which may span lines).
                if re.search(r"\bnamespace\b[^()]*$", head) or re.search(r'\bextern\s*""\s*$', head):
                    scopes.append("n")
                elif re.search(r"\b(class|struct|union|enum)\b[^()]*$", head):
                    scopes.append("c")
                else:
                    scopes.append("b")
            elif c == "}":
                if scopes:
                    scopes.pop()
            head = ""
            after = b.end()
        head += line[after:]

found = []
for name, where in sites.items():
    if name in OUTSIDE or name in classes or name.startswith("operator"):
        continue
    # Each declaring or defining line names it once; any other appearance is a use.
    if counts[name] > len(where):
        continue
    # Every declaration an override: the virtual it implements is declared outside the tree.
    if all(is_override for _, _, is_override in where):
        continue
    path, line, _ = min(where, key=lambda w: ("_test." in w[0], not w[0].endswith((".cpp", ".cc")), w[0], w[1]))
    if folders and not any(path.startswith(f) for f in folders):
        continue
    found.append(f"{path}:{line}: {name}")

found.sort()
if count_only:
    print(len(found))
else:
    print("\n".join(found))
EOF
