#!/usr/bin/env bash
# The Markdown editing commands read back by npm's commonmark, an independent CommonMark reader:
# - Bold and Italic on generated lines of words (plain, italic, bold and bold italic words beside
#   escaped asterisks, underscores and code spans, in list items and quotes): the HTML after the
#   command is the HTML before it with the chosen words put in (or taken out of) <strong> or <em>, and
#   a second Bold or Italic gives the line back exactly;
# - Indent, Outdent and Enter on generated nested lists (bullets, or ordered lists starting anywhere,
#   zero padded, all numbered alike, with continuation lines): the HTML after the command has the
#   intended nesting, item texts, item counts and start numbers;
# - Format Table on generated pipe tables (alignments, missing cells, outer pipes or none, escaped
#   pipes, code spans, East Asian and combining text, quoted and indented rows): Debian's cmark-gfm
#   with its table extension reads the same table before and after, and the formatted rows put their
#   pipes at the same display columns by python3-wcwidth;
# - every command on lines of any kind (markers, boxes, fences, deep quotes, ten-digit numbers, tabs,
#   invalid UTF-8) with carets and selections anywhere.
# md_edit_tool.exe runs the commands and fails when one of them does not undo in one step.
#   check_mdedit_reference.sh EMULATOR TESTS_FOLDER
set -euo pipefail
emulator=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commonmark=${ORVANE_DEPS:-/var/cache/orvane-deps}/npm/commonmark-0.31.2/node_modules/commonmark
[ -d "$commonmark" ] || { echo "npm's commonmark is missing: run scripts/setup.sh" >&2; exit 1; }
python3 - "$emulator" "$tests" "$work" "$commonmark" <<'PY'
import copy, json, random, subprocess, sys
from html.parser import HTMLParser

emulator, tests, work, commonmark = sys.argv[1:5]
rng = random.Random(6868)

def win(path):
    # Wine's drive Z: is the root of the Linux side (winepath would start Wine for every name).
    return "Z:" + path.replace("/", "\\")

def unmark(marked):
    out, i = [], 0
    while i < len(marked):
        c = marked[i]
        if c == "\\" and i + 1 < len(marked) and marked[i + 1] in "[]|":
            out.append(marked[i + 1]); i += 2; continue
        if c not in "[]|": out.append(c)
        i += 1
    return "".join(out)

def esc(text):
    return text.replace("[", "\\[").replace("]", "\\]").replace("|", "\\|")

def render(texts):
    script = ("const cm = require(process.argv[1]); const fs = require('fs');"
              "const docs = JSON.parse(fs.readFileSync(0, 'utf8'));"
              "const r = new cm.HtmlRenderer(), p = new cm.Parser();"
              "process.stdout.write(JSON.stringify(docs.map(d => r.render(p.parse(d)))));")
    done = subprocess.run(["node", "-e", script, commonmark], input=json.dumps(texts), capture_output=True,
                          text=True, check=True)
    return json.loads(done.stdout)

def run_tool(name, cases):
    """cases: (commands, marked text); gives for each case the marked texts after each command."""
    path_in, path_out = f"{work}/{name}.in", f"{work}/{name}.out"
    with open(path_in, "w", encoding="utf-8", errors="surrogateescape", newline="\n") as f:
        for commands, marked in cases:
            f.write(f"@@ {' '.join(commands)}\n{marked}\n")
    done = subprocess.run([emulator, f"{tests}/md_edit_tool.exe", win(path_in), win(path_out)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"md_edit_tool failed ({done.returncode}) on {name}:\n{done.stderr}")
    results, current = [], None
    for line in open(path_out, encoding="utf-8", errors="surrogateescape", newline="\n").read().split("\n"):
        if line.startswith("@@ "):
            current = [line[3:], []]; results.append(current)
        elif current is not None:
            current[1].append(line)
    # Each command's text ends with the line break the tool adds after it.
    outs = [(name_, "\n".join(lines[:-1]) if lines and lines[-1] == "" else "\n".join(lines))
            for name_, lines in results]
    grouped, k = [], 0
    for commands, _ in cases:
        grouped.append([text for _, text in outs[k:k + len(commands)]]); k += len(commands)
    assert k == len(outs), f"{name}: {len(outs)} results for {k} commands"
    return grouped

failures = []
def fail(message):
    failures.append(message)

# ---- Bold and italic -----------------------------------------------------------------------------
# A word's state: bit 1 italic, bit 2 bold. The written form and what CommonMark makes of it.
WRITTEN = {0: "{}", 1: "*{}*", 2: "**{}**", 3: "***{}***"}
HTML = {0: "{}", 1: "<em>{}</em>", 2: "<strong>{}</strong>", 3: "<em><strong>{}</strong></em>"}
DISTRACTORS = ["_u{}_", "`c*o*{}`", "\\*e{}\\*", "x_y_{}", "a*{}"]
CONTEXTS = ["", "- ", "> ", "3. ", "- [ ] ", "> > ", "  * "]

emphasis_cases = []  # (commands, marked, expected first html fragment swaps, before text, whole)
word_id = 0
for n in range(160):
    count = rng.choice([1, 2])
    command = "bold" if count == 2 else "italic"
    tokens = []
    for _ in range(rng.randint(2, 6)):
        word_id += 1
        word = f"w{word_id:04d}"
        if rng.random() < 0.2:
            tokens.append(("distractor", rng.choice(DISTRACTORS).format(word_id), word, None))
        else:
            tokens.append(("word", None, word, rng.choice([0, 0, 1, 2, 3])))
    context = rng.choice(CONTEXTS)
    words = [i for i, t in enumerate(tokens) if t[0] == "word"]
    if not words:
        continue
    kind = rng.choice(["word", "word", "spaces", "delimiters", "caret", "two", "line"])
    if kind == "line" and any(t[0] != "word" or t[3] != 0 for t in tokens):
        kind = "word"
    if kind == "two" and len(words) < 2:
        kind = "word"
    targets = rng.sample(words, 2 if kind == "two" else 1)
    if kind == "spaces" and not 0 < targets[0] < len(tokens) - 1:
        kind = "word"
    pieces = []
    for i, (tkind, text, word, state) in enumerate(tokens):
        written = text if tkind == "distractor" else WRITTEN[state].format(word)
        if i in targets and kind in ("word", "two"):
            written = WRITTEN[state].format("[" + word + "]")
        elif i in targets and kind == "delimiters":
            written = "[" + written + "]"
        elif i in targets and kind == "caret":
            cut = rng.randint(1, len(word) - 1)
            written = WRITTEN[state].format(word[:cut] + "|" + word[cut:])
        pieces.append(written)
    if kind == "spaces":
        # The selection takes the spaces around the word with it; they stay outside the delimiters.
        i = targets[0]
        line = " ".join(pieces[:i]) + "[ " + pieces[i] + " ]" + " ".join(pieces[i + 1:])
    else:
        line = " ".join(pieces)
    marked = ("[" + esc(context) + line + "]") if kind == "line" else esc(context) + line
    emphasis_cases.append(((command, command), marked, count, kind, [tokens[i] for i in targets], tokens))

if emphasis_cases:
    results = run_tool("emphasis", [(c[0], c[1]) for c in emphasis_cases])
    befores = [unmark(c[1]) for c in emphasis_cases]
    firsts = [unmark(r[0]) for r in results]
    htmls = render(befores + firsts)
    before_html, first_html = htmls[:len(befores)], htmls[len(befores):]
    for case, result, bh, fh in zip(emphasis_cases, results, before_html, first_html):
        commands, marked, count, kind, targets, tokens = case
        expected = bh
        if kind == "line":
            content = " ".join(t[2] for t in tokens)
            expected = expected.replace(content, HTML[count].format(content), 1)
        else:
            for _, _, word, state in targets:
                have = HTML[state].format(word)
                if expected.count(have) != 1:
                    fail(f"{marked!r}: commonmark does not read {word} as expected:\n{bh}")
                expected = expected.replace(have, HTML[state ^ count].format(word), 1)
        if fh != expected:
            fail(f"{commands[0]} on {marked!r} gave {result[0]!r}\n  commonmark: {fh.strip()!r}\n"
                 f"  expected:   {expected.strip()!r}")
        if unmark(result[1]) != unmark(marked):
            fail(f"a second {commands[1]} on {result[0]!r} gave {result[1]!r}, not {unmark(marked)!r}")

# ---- List editing --------------------------------------------------------------------------------
class Item:
    def __init__(self, number, words, cont):
        self.number, self.words, self.cont, self.children = number, words, cont, []

class List:
    def __init__(self, ordered, items, pad=1, delim="."):
        self.ordered, self.items, self.pad, self.delim = ordered, items, pad, delim

def same(lst):
    return lst.ordered and len(lst.items) >= 2 and all(i.number == lst.items[0].number for i in lst.items)

def new_words(k):
    global word_id
    out = []
    for _ in range(k):
        word_id += 1
        out.append(f"w{word_id:04d}")
    return out

def gen_list(depth, ordered, delim):
    if depth == 0 and ordered:
        start = rng.choice([1, 1, 3, 7, 8, 9, 98])
        pad = rng.choice([1, 1, 2, 3]) if start < 10 else 1
        alike = rng.random() < 0.2
    else:
        start, pad, alike = 1, 1, False
    items = []
    for k in range(rng.randint(2 if depth == 0 else 1, 4 if depth < 2 else 3)):
        item = Item(start if alike else start + k, new_words(rng.randint(1, 3)),
                    new_words(rng.randint(1, 2)) if rng.random() < 0.3 else [])
        if depth < 2 and rng.random() < 0.35:
            item.children = [gen_list(depth + 1, ordered, delim)]
        items.append(item)
    return List(ordered, items, pad, delim)

def write(lst, indent, out, places):
    for item in lst.items:
        marker = str(item.number).zfill(lst.pad) + lst.delim if lst.ordered else lst.delim
        column = indent + len(marker) + 1
        places[id(item)] = (len(out), indent + len(marker) + 1, column)
        out.append(" " * indent + marker + " " + " ".join(item.words))
        if item.cont:
            out.append(" " * column + " ".join(item.cont))
        for child in item.children:
            write(child, column, out, places)

def walk(lst, owner=None):
    """(list, index, owner) for every item, owner being (parent list, parent index) or None."""
    for i, item in enumerate(lst.items):
        yield lst, i, owner
        for child in item.children:
            yield from walk(child, (lst, i))

def renumber(items, first):
    for k, item in enumerate(items):
        item.number = first + k

def indent(lst, i, owner):
    if i == 0:
        return False
    x, previous = lst.items[i], lst.items[i - 1]
    old_same, old_number = same(lst), x.number
    del lst.items[i]
    if lst.ordered and not old_same:
        renumber(lst.items[i:], old_number)
    if previous.children:
        joined = previous.children[0]
        x.number = joined.items[0].number if same(joined) else joined.items[-1].number + 1
        joined.items.append(x)
    else:
        x.number = 1
        previous.children = [List(lst.ordered, [x], 1, lst.delim)]
    return True

def outdent(lst, i, owner):
    if owner is None:
        return False
    parents, p = owner
    x = lst.items[i]
    followers, old_same = lst.items[i + 1:], same(lst)
    del lst.items[i:]
    if lst.ordered and not old_same:
        renumber(followers, 1)
    if not lst.items:
        parents.items[p].children.remove(lst)
    if followers:
        if x.children:
            x.children[0].items.extend(followers)
        else:
            x.children = [List(lst.ordered, followers, 1, lst.delim)]
    others_same = same(parents)
    parents.items.insert(p + 1, x)
    if parents.ordered:
        if others_same:
            x.number = parents.items[0].number
        else:
            renumber(parents.items[p + 1:], parents.items[p].number + 1)
    return True

def enter(lst, i, split):
    x = lst.items[i]
    y = Item(0, x.words[split:], x.cont)
    y.children, x.children, x.words, x.cont = x.children, [], x.words[:split], []
    was_same = same(lst)
    lst.items.insert(i + 1, y)
    if lst.ordered:
        if was_same:
            y.number = x.number
        else:
            renumber(lst.items[i + 1:], x.number + 1)
    return True

def shape(lst):
    return {"list": ("ol", lst.items[0].number) if lst.ordered else ("ul", 0),
            "items": [{"text": " ".join(item.words + item.cont),
                       "lists": [shape(c) for c in item.children]} for item in lst.items]}

class Shape(HTMLParser):
    """The lists of a page: their kind, start, and items with their own text and nested lists."""
    def __init__(self):
        super().__init__()
        self.lists, self.stack = [], []
    def handle_starttag(self, tag, attrs):
        if tag in ("ol", "ul"):
            start = int(dict(attrs).get("start", "1")) if tag == "ol" else 0
            node = {"list": (tag, start), "items": []}
            (self.stack[-1]["lists"] if self.stack else self.lists).append(node)
            self.stack.append(node)
        elif tag == "li":
            item = {"text": "", "lists": []}
            self.stack[-1]["items"].append(item)
            self.stack.append(item)
    def handle_endtag(self, tag):
        if tag in ("ol", "ul", "li"):
            self.stack.pop()
    def handle_data(self, data):
        if self.stack and "text" in self.stack[-1]:
            self.stack[-1]["text"] += data

def normal(node):
    if "text" in node:
        return {"text": " ".join(node["text"].split()), "lists": [normal(n) for n in node["lists"]]}
    return {"list": tuple(node["list"]), "items": [normal(n) for n in node["items"]]}

list_cases = []  # (command, marked, expected shape, changed)
for n in range(150):
    ordered = rng.random() < 0.6
    delim = rng.choice([".", ")"]) if ordered else rng.choice(["-", "*", "+"])
    top = gen_list(0, ordered, delim)
    entries = list(walk(top))
    lst, i, owner = rng.choice(entries)
    item = lst.items[i]
    command = rng.choice(["indent", "indent", "outdent", "outdent", "enter"])
    lines, places = [], {}
    write(top, 0, lines, places)
    line, text_column, content_column = places[id(item)]
    if command == "enter":
        split = rng.randint(1, len(item.words))
        caret_line = line
        caret = text_column + len(" ".join(item.words[:split]))
    elif item.cont and rng.random() < 0.5:
        caret_line, caret = line + 1, rng.randint(content_column, len(lines[line + 1]))
    else:
        caret_line, caret = line, rng.randint(text_column, len(lines[line]))
    marked_lines = [l.replace("[", "\\[").replace("]", "\\]") for l in lines]
    marked_lines[caret_line] = lines[caret_line][:caret] + "|" + lines[caret_line][caret:]
    model = copy.deepcopy(top)
    # Find the item again in the copy: the same position in document order.
    index = [id(e[0].items[e[1]]) for e in entries].index(id(item))
    m_lst, m_i, m_owner = list(walk(model))[index]
    if command == "indent":
        changed = indent(m_lst, m_i, m_owner)
    elif command == "outdent":
        changed = outdent(m_lst, m_i, m_owner)
    else:
        changed = enter(m_lst, m_i, split)
    list_cases.append(((command,), "\n".join(marked_lines), [normal(shape(model))], changed, "\n".join(lines)))

results = run_tool("lists", [(c[0], c[1]) for c in list_cases])
afters = [unmark(r[0]) for r in results]
for case, after, html in zip(list_cases, afters, render(afters)):
    (command,), marked, expected, changed, before = case
    reader = Shape()
    reader.feed(html)
    got = [normal(node) for node in reader.lists]
    if not changed and after != before:
        fail(f"{command} on\n{marked}\nchanged the text though the item cannot move:\n{after}")
    if got != expected:
        fail(f"{command} on\n{marked}\ngave\n{after}\n  commonmark reads: {json.dumps(got)}\n"
             f"  intended:         {json.dumps(expected)}")

# ---- Tables --------------------------------------------------------------------------------------
# Body rows get at most as many cells as the header here: a longer row widens the whole table on
# purpose, which cmark-gfm (dropping the extra cells) would read as another table. The cell texts use
# only characters whose widths csv::DisplayWidth and wcwidth agree on.
import wcwidth

CELL_PIECES = ["a", "word", "x y", "12", "\u6f22\u5b57", "\u304b\u306a", "\uff26\uff55\uff4c\uff4c", "e\u0301",
               "n\u0303o", "\\|", "`code`", "*em*", "**b**", "\\*"]
DELIMITERS = ["-", "--", "---", ":-", "-:", ":-:", ":----:", "------:"]

def gfm(text):
    return subprocess.run(["cmark-gfm", "-e", "table"], input=text.encode("utf-8"), capture_output=True,
                          check=True).stdout.decode("utf-8")

def table_row(cells, prefix, outer):
    # Without outer pipes the first cell starts the line (spaces before it would be indentation), and
    # an empty first or last cell would leave a pipe at an end, which is read as an outer one.
    lead = outer or len(cells) == 1 or cells[0] == "" or cells[-1] == ""
    spaced = [("" if k == 0 and not lead else rng.choice(["", " ", "  ", "\t"])) + c + rng.choice(["", " ", "\t"])
              for k, c in enumerate(cells)]
    return prefix + ("|" if lead else "") + "|".join(spaced) + ("|" if lead else "")

def pipe_columns(line):
    at = line.index("|")
    columns, width, i = [], 0, at
    while i < len(line):
        if line[i] == "|" and line[i - 1] != "\\":
            columns.append(width)
        width += max(wcwidth.wcwidth(line[i]), 0)
        i += 1
    return columns

table_cases = []  # (marked, text, first table line, row count)
for n in range(150):
    cols = rng.randint(1, 5)
    quote = rng.choice(["", "", "> ", ">"])
    rows = [[" ".join(rng.choice(CELL_PIECES) for _ in range(rng.randint(1, 3))) for _ in range(cols)]]
    rows.append([rng.choice(DELIMITERS) for _ in range(cols)])
    for _ in range(rng.randint(0, 4)):
        rows.append([" ".join(rng.choice(CELL_PIECES) for _ in range(rng.randint(0, 2)))
                     for _ in range(rng.randint(1, cols))])
    # A delimiter row starting "- " without a pipe before it would be a list item.
    lines = [table_row(r, quote + " " * rng.randint(0, 3), rng.random() < 0.7 or (i == 1 and r[0][0] == "-"))
             for i, r in enumerate(rows)]
    before = ["intro"] if rng.random() < 0.5 else []
    text = "\n".join(before + ([quote.rstrip() or ""] if before else []) + lines + ["", "after"])
    first = len(before) + (1 if before else 0)
    line = first + rng.randrange(len(lines))
    starts = [0]
    for l in text.split("\n"):
        starts.append(starts[-1] + len(l) + 1)
    at = starts[line] + rng.randint(0, len(text.split("\n")[line]))
    if text[at - 1] == "\\":
        at += 1  # a caret after a backslash would read as an escaped pipe
    table_cases.append((esc(text[:at]) + "|" + esc(text[at:]), text, first, len(lines)))
results = run_tool("tables", [(("table",), c[0]) for c in table_cases])
for (marked, text, first, count), (after_marked,) in zip(table_cases, results):
    after = unmark(after_marked)
    if gfm(after) != gfm(text):
        fail(f"Format Table changed what the table says:\n{text!r}\n---\n{after}\n{gfm(text)}\n{gfm(after)}")
        continue
    rows = after.split("\n")[first:first + count]
    if len({tuple(pipe_columns(r)) for r in rows}) != 1:
        fail(f"Format Table left columns unaligned:\n" + "\n".join(rows))

# ---- Any text ------------------------------------------------------------------------------------
# Lines of Markdown pieces, pipes, ten-digit numbers, deep quotes, fences and invalid UTF-8 ("\udcff" is
# the byte 0xFF, written through surrogateescape), CR LF or LF line ends, with carets
# and selections anywhere: every command must leave a text that one undo takes back (the tool checks).
PIECES = ["> ", ">", "    ", "\t", " ", "- ", "* ", "+ ", "1. ", "|", " | ", "|-|", ":-:|", "\\|", "007) ", "9. ",
          "1234567890. ", "123456789. ",
          "[ ] ", "[x]", "```", "~~~", "**", "*", "_", "__", "`", "\\*", "word", "w_x", "\udcff",
          "\u00e9", "---", "> > > > > > "]
any_cases = []
for n in range(200):
    lines = ["".join(rng.choice(PIECES) for _ in range(rng.randint(0, 7))) for _ in range(rng.randint(1, 10))]
    text = ("\r\n" if n % 5 == 0 else "\n").join(lines)
    marks = sorted(rng.sample(range(len(text) + 1), min(len(text) + 1, rng.choice([1, 1, 2, 3]))))
    kind = rng.choice(["carets", "range"])
    marked, last = "", 0
    for k, at in enumerate(marks):
        piece = esc(text[last:at])
        if kind == "carets":
            marked += piece + "|"
        else:
            marked += piece + ("[" if k % 2 == 0 else "]")
        last = at
    if kind == "range" and len(marks) % 2:
        marked += esc(text[last:]) + "]"
    else:
        marked += esc(text[last:])
    commands = tuple(rng.choice(["bold", "italic", "indent", "outdent", "enter", "table", "tab", "backtab"])
                     for _ in range(rng.randint(1, 3)))
    any_cases.append((commands, marked))
run_tool("any", any_cases)

if failures:
    print(f"{len(failures)} disagreements with commonmark:", file=sys.stderr)
    for message in failures[:25]:
        print(message, file=sys.stderr)
    sys.exit(1)
print(f"markdown editing: {len(emphasis_cases)} emphasis and {len(list_cases)} list edits agree with commonmark, "
      f"{len(table_cases)} formatted tables with cmark-gfm, "
      f"and {len(any_cases)} texts of any kind undo in one step")
PY
