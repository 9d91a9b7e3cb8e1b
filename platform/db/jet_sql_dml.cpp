// The translator's general path: queries and action statements. Each level
// (the text between a pair of parentheses) is written out item by item; on
// its way out a level is cut into segments at the operators and keywords
// that bind looser than Jet's '&', and a segment with '&' in it becomes one
// jet_concat(...) call with Jet's operand precedence. Here too: Jet
// functions as jet_* calls, True/False, '/' as floating division, Mod,
// DELETE *, TOP n as LIMIT, DISTINCTROW, keywords used as names, and the
// row-key variant of a SELECT over one table.
#include <optional>
#include <string>

#include "platform/db/jet_functions.h"
#include "platform/db/jet_translator.h"

namespace vx::db::jetsql {

namespace {

// Precedence parser for arithmetic with Jet's levels:
// ^  >  unary -  >  * /  >  \  >  Mod  >  + -
struct ExprParser {
  const std::vector<Item>& items;
  size_t pos, end;
  // Rendered SQLite text plus its precedence, so that the enclosing operator can decide whether
  // the text needs parentheses.
  struct Node {
    std::string s;
    int prec;  // on the SQLite side: 1 + -, 2 * / %, 3 operand
  };
  // Set when an operand is missing, as in a trailing operator. Parse then returns nullopt and
  // RenderPart falls back to copying the items as they stand.
  bool failed = false;

  // Succeeds only if the whole range is consumed. An operator coded 'x', which no level claims,
  // stops Bin early, so pos != end and the parse fails.
  std::optional<std::string> Parse() {
    Skip();
    Node n = Bin(1);
    Skip();
    if (failed || pos != end) return std::nullopt;
    return std::move(n.s);
  }
  void Skip() {
    while (pos < end && items[pos].k == Item::Space) ++pos;
  }
  // Returns the op code of the next non-space item: 'M' for Mod, 'x' for an operator no level
  // handles, and 0 at the end or before a non-operator.
  char PeekOp() {
    Skip();
    if (pos < end && items[pos].k == Item::Op) return items[pos].op;
    return 0;
  }
  static std::string Paren(const Node& n, bool need) {
    if (!need) return n.s;
    std::string r = "(";
    Append(r, n.s);
    r += ')';
    return r;
  }
  static std::string Cat3(std::string a, std::string_view op, std::string_view b) {
    Append(a, op);
    Append(a, b);
    return a;
  }
  // Gathers every non-operator item up to the next operator into one operand, so a call with its
  // group, or a dotted name such as t.x, stays whole. Spaces are dropped.
  Node Primary() {
    Skip();
    std::string r;
    while (pos < end && items[pos].k != Item::Op) {
      if (items[pos].k != Item::Space) Append(r, items[pos].text());
      ++pos;
    }
    if (r.empty()) failed = true;
    return {std::move(r), 3};
  }
  // Signs bind looser than ^. For -2^2, the sign is read first and then Pow yields pow(2, 2), so
  // the result is the negated power.
  Node Unary() {
    std::string signs;
    for (char op = PeekOp(); op == '-' || op == '+'; op = PeekOp()) {
      signs.push_back(op);
      ++pos;
    }
    if (signs.empty()) return Pow();
    Node x = Pow();
    std::string r;
    for (char c : signs) Append(r, std::string_view(&c, 1));
    Append(r, Paren(x, x.prec < 3));
    return {std::move(r), 3};
  }
  // Left-associative: 2^3^2 becomes pow(pow(2, 3), 2). One sign may directly follow ^, so 2^-1
  // becomes pow(2, -1).
  Node Pow() {
    Node l = Primary();
    while (!failed && PeekOp() == '^') {
      ++pos;
      Node r;
      char op = PeekOp();
      if (op == '-' || op == '+') {
        ++pos;
        Node x = Primary();
        r.s = std::string(1, op);
        Append(r.s, x.s);
        r.prec = 3;
      } else {
        r = Primary();
      }
      l = {Cat3(Cat3("pow(", l.s, ", "), r.s, ")"), 3};
    }
    return l;
  }
  Node Bin(int level) {
    if (level == 5) return Unary();
    Node l = Bin(level + 1);
    for (;;) {
      if (failed) return l;
      char op = PeekOp();
      bool mine = (level == 1 && (op == '+' || op == '-')) || (level == 2 && op == 'M') || (level == 3 && op == '\\') ||
                  (level == 4 && (op == '*' || op == '/'));
      if (!mine) return l;
      ++pos;
      Node r = Bin(level + 1);
      switch (op) {
        case '+':
        // Bracketing a right operand of prec 1 keeps left association: a-(b+c) does not lose its
        // parentheses.
        case '-': l = {Cat3(l.s, std::string_view(&op, 1), Paren(r, r.prec <= 1)), 1}; break;
        case '*': l = {Cat3(Paren(l, l.prec < 2), "*", Paren(r, r.prec <= 2)), 2}; break;
        // Multiplying by 1.0 forces floating division even when both operands are integers.
        case '/': l = {Cat3(Paren(l, l.prec < 2), "*1.0/", Paren(r, r.prec <= 2)), 2}; break;
        case 'M': l = {Cat3(Paren(l, l.prec < 2), " % ", Paren(r, r.prec <= 2)), 2}; break;
        // Both sides are rounded and cast to integers before dividing. The operands need no
        // parentheses because ROUND(...) already encloses them.
        case '\\': l = {Cat3(Cat3("CAST(ROUND(", l.s, ") AS INTEGER)/CAST(ROUND("), r.s, ") AS INTEGER)"), 2}; break;
      }
    }
  }
};

}  // namespace

TranslatedSql Translator::General() {
  // One skip flag per token. It is cleared here before FixDelete, FixUpdateTargets and TakeTop
  // mark tokens, because Level omits every marked token.
  skip_.assign(toks_.size(), 0);
  const size_t first = sig_[0];
  const Tok& f = toks_[first];
  TranslatedSql r;
  bool isSelect = f.k == K::Word && Is(Src(f), "SELECT");
  if (isSelect) {
    r.returnsRows = true;
  } else if (f.k == K::LParen) {
    size_t j = first;
    while (j != npos && toks_[j].k == K::LParen) j = NextSig(j);
    r.returnsRows = IsWord(j, "SELECT");
  }
  // dml_ gates QuoteIfReserved: only in these statements are SQLite keywords used as names
  // bracketed.
  dml_ = isSelect || f.k == K::LParen ||
         (f.k == K::Word && (Is(Src(f), "INSERT") || Is(Src(f), "UPDATE") || Is(Src(f), "DELETE")));

  // These fixes only mark skip_, so they must run before Level writes the text.
  if (IsWord(first, "DELETE")) FixDelete(first);
  if (IsWord(first, "UPDATE")) FixUpdateTargets(first);

  std::string out;
  // Extra room, because translation tends to lengthen the text (jet_ names, *1.0/).
  out.reserve(s_.size() + s_.size() / 4 + 16);
  size_t selectPos = npos;
  // Only the top level passes selectPos, and it receives the output offset just past the first
  // SELECT written there.
  Level(first, toks_.size(), out, &selectPos);
  while (!out.empty() && IsSpace(static_cast<unsigned char>(out.back()))) out.pop_back();

  // Row-key variant: for SELECT a FROM T, the key column goes right after SELECT, giving SELECT
  // "T".rowid AS "__vx_rowid", a FROM T (the table as QuoteIdent writes it). Because TOP was
  // skipped, the insertion point sits just before the column list.
  if (isSelect && selectPos != npos) {
    std::string alias;
    std::string table = SingleTable(first, alias);
    if (!table.empty()) {
      // With an alias, SQLite requires the alias to qualify rowid, so the alias is used instead of
      // the table name.
      std::string prefix = alias.empty() ? QuoteIdent(table) : alias;
      r.rowidSelect.reserve(out.size() + prefix.size() + 32);
      r.rowidSelect.append(out, 0, selectPos);
      r.rowidSelect += ' ';
      r.rowidSelect += prefix;
      r.rowidSelect += ".rowid AS \"__vx_rowid\",";
      if (selectPos < out.size() && !IsSpace(static_cast<unsigned char>(out[selectPos]))) r.rowidSelect += ' ';
      r.rowidSelect.append(out, selectPos, std::string::npos);
      r.singleTable = std::move(table);
    }
  }
  r.statements.push_back(std::move(out));
  return r;
}

// Marks from..to inclusive, plus the blanks after to, so removing words leaves no doubled space.
void Translator::SkipWithSpace(size_t from, size_t to) {
  for (size_t k = from; k <= to; ++k) skip_[k] = 1;
  for (size_t k = to + 1; k < toks_.size() && toks_[k].k == K::Space; ++k) skip_[k] = 1;
}

// Handles both DELETE * FROM t and DELETE t.* FROM t by dropping the target, so SQLite sees DELETE
// FROM t. Any other form is left as written.
void Translator::FixDelete(size_t del) {
  size_t a = NextSig(del);
  if (IsOp(a, "*")) {
    SkipWithSpace(a, a);
    return;
  }
  if (a != npos && (toks_[a].k == K::Word || toks_[a].k == K::Bracket) && !IsWord(a, "FROM")) {
    size_t d = NextSig(a);
    if (d != npos && toks_[d].k == K::Dot) {
      size_t st = NextSig(d);
      if (IsOp(st, "*")) SkipWithSpace(a, st);
    }
  }
}

// In UPDATE ... SET t.col = v, drops "t." and any blanks between the dot and the column, leaving
// SET col = v. Only the SET found at depth 0 is used.
void Translator::FixUpdateTargets(size_t upd) {
  size_t set = npos;
  for (size_t i = upd + 1; i < toks_.size(); ++i)
    if (toks_[i].depth == 0 && IsWord(i, "SET")) {
      set = i;
      break;
    }
  if (set == npos) return;
  size_t p = NextSig(set);
  while (p != npos) {
    if (toks_[p].k == K::Word || toks_[p].k == K::Bracket) {
      size_t d = NextSig(p);
      if (d != npos && toks_[d].k == K::Dot) {
        size_t c = NextSig(d);
        size_t eq = c == npos ? npos : NextSig(c);
        // Requiring '=' after the column limits the change to the left side of an assignment.
        if (c != npos && (toks_[c].k == K::Word || toks_[c].k == K::Bracket) && IsOp(eq, "=")) {
          for (size_t k = p; k <= d; ++k) skip_[k] = 1;
          for (size_t k = d + 1; k < c; ++k) skip_[k] = 1;
        }
      }
    }
    // On to the next assignment.
    size_t q = p;
    size_t next = npos;
    for (; q < toks_.size(); ++q) {
      if (toks_[q].depth != 0) continue;
      if (toks_[q].k == K::Comma) {
        next = NextSig(q);
        break;
      }
      if (IsWord(q, "WHERE")) break;
    }
    p = next;
  }
}

// Returns the unbracketed table name, and fills alias when the SELECT reads exactly one table
// followed only by WHERE or ORDER; otherwise it returns empty. Before FROM, DISTINCT, UNION or
// INTO at depth 0 refuse, as does any aggregate call at any depth unless it follows a dot.
std::string Translator::SingleTable(size_t select, std::string& alias) {
  size_t from = npos;
  for (size_t i = select + 1; i < toks_.size(); ++i) {
    const Tok& t = toks_[i];
    if (t.k != K::Word) continue;
    std::string_view w = Src(t);
    if (t.depth == 0) {
      if (Is(w, "FROM")) {
        from = i;
        break;
      }
      if (Is(w, "DISTINCT") || Is(w, "UNION") || Is(w, "INTO")) return {};
    }
    if (IsAggregate(w)) {
      size_t n = NextSig(i);
      size_t p = PrevSig(i);
      if (n != npos && toks_[n].k == K::LParen && !(p != npos && toks_[p].k == K::Dot)) return {};
    }
  }
  if (from == npos) return {};
  size_t t = NextSig(from);
  // A subquery after FROM starts with '(', so it is refused here.
  if (t == npos || (toks_[t].k != K::Word && toks_[t].k != K::Bracket)) return {};
  if (toks_[t].k == K::Word && IsBoundaryKeyword(Src(toks_[t]))) return {};
  size_t n = NextSig(t);
  // A dotted name such as db.t is refused.
  if (n != npos && toks_[n].k == K::Dot) return {};
  auto isClause = [&](size_t i) {
    return IsWord(i, "WHERE") || IsWord(i, "ORDER") || IsWord(i, "GROUP") || IsWord(i, "HAVING") ||
           IsWord(i, "UNION") || IsWord(i, "INNER") || IsWord(i, "LEFT") || IsWord(i, "RIGHT") || IsWord(i, "JOIN") ||
           IsWord(i, "OUTER") || IsWord(i, "FULL") || IsWord(i, "CROSS") || IsWord(i, "WITH");
  };
  size_t after = n;
  // The alias is either AS x or a bare name right after the table that is not a clause keyword.
  if (IsWord(n, "AS")) {
    size_t a = NextSig(n);
    if (a == npos || (toks_[a].k != K::Word && toks_[a].k != K::Bracket)) return {};
    alias = AliasText(a);
    after = NextSig(a);
  } else if (n != npos && (toks_[n].k == K::Word || toks_[n].k == K::Bracket) && !isClause(n)) {
    alias = AliasText(n);
    after = NextSig(n);
  }
  // Nothing but WHERE / ORDER BY may follow at the top level.
  for (size_t i = after; i != npos && i < toks_.size(); ++i) {
    const Tok& k = toks_[i];
    if (k.depth != 0) continue;
    // A comma directly after the table or alias means a second table.
    if (k.k == K::Comma && i == after) return {};
    if (k.k == K::Word) {
      std::string_view w = Src(k);
      if (Is(w, "JOIN") || Is(w, "GROUP") || Is(w, "HAVING") || Is(w, "UNION") || Is(w, "INNER") || Is(w, "OUTER") ||
          Is(w, "CROSS")) {
        // LEFT / RIGHT as functions are not joins; JOIN itself decides.
        return {};
      }
    }
  }
  // Whatever immediately follows must be WHERE or ORDER; any other word, such as WITH, refuses.
  if (after != npos && !(IsWord(after, "WHERE") || IsWord(after, "ORDER"))) return {};
  return std::string(Unbracket(Src(toks_[t])));
}

// Uses the same bracketing rule as QuoteIfReserved, so the rowid prefix matches the alias as Level
// wrote it.
std::string Translator::AliasText(size_t i) const {
  std::string_view w = Src(toks_[i]);
  if (toks_[i].k == K::Word && !IsJetGrammarWord(w) && IsSqliteKeyword(w)) return "[" + std::string(w) + "]";
  return std::string(w);
}

// Writes tokens [b, e) to out in two passes. The first pass turns tokens into Items, rendering
// each parenthesised group recursively into its own string; the second cuts the Items into
// segments and writes each one through Flush. A TOP found at this level becomes this level's
// LIMIT, so a subquery's TOP stays inside its parentheses.
void Translator::Level(size_t b, size_t e, std::string& out, size_t* selectPos) {
  std::vector<Item> items;
  items.reserve(e - b);
  std::string limit;
  for (size_t i = b; i < e; ++i) {
    if (skip_[i]) continue;
    const Tok& t = toks_[i];
    Item it;
    switch (t.k) {
      case K::Space:
        it.k = Item::Space;
        it.sv = Src(t);
        break;
      case K::LParen: {
        // match is the partner ')' from the tokenizer. The group is rendered whole, and i then
        // jumps to that partner.
        size_t j = static_cast<size_t>(t.match);
        it.k = Item::Group;
        it.owned = true;
        it.own.reserve(t.e < toks_[j].b ? toks_[j].b - t.e + 16 : 16);
        it.own.push_back('(');
        Level(i + 1, j, it.own, nullptr);
        Append(it.own, ")");
        i = j;
        break;
      }
      case K::RParen:  // cannot happen: groups are taken whole
        Fail();
      case K::Word:
        WordItem(i, e, it, limit);
        if (it.k == Item::Space && it.sv.empty()) continue;  // dropped word
        break;
      case K::Bracket:
      case K::String:
      case K::Number:
      case K::Date:
      case K::Param:
        it.k = Item::Atom;
        it.sv = Text(t);
        break;
      case K::Comma:
        it.k = Item::Boundary;
        it.sv = Src(t);
        break;
      case K::Semi: Fail();
      case K::Dot:
        it.k = Item::Dot;
        it.sv = Src(t);
        break;
      case K::Op: {
        std::string_view o = Src(t);
        it.sv = o;
        if (o == "&") {
          it.k = Item::Amp;
        } else if (o == "=" || o == "<" || o == ">" || o == "<=" || o == ">=" || o == "<>" || o == "!=") {
          it.k = Item::Boundary;
        } else {
          it.k = Item::Op;
          char c = o[0];
          if (o.size() == 1 && (c == '+' || c == '-' || c == '*' || c == '/' || c == '\\' || c == '^')) {
            it.op = c;
            // Rewritten here so that a plain copy in Flush is already correct SQLite. ExprParser
            // uses op instead and renders the operator itself.
            if (c == '/') it.sv = "*1.0/";
            if (c == '\\') it.sv = "/";
          } else {
            // 'x' marks every other operator. No ExprParser level accepts it, so a segment holding
            // one is copied plainly.
            it.op = 'x';
          }
        }
        break;
      }
    }
    items.push_back(std::move(it));
  }

  const size_t levelStart = out.size();
  // Segments: runs between boundaries and between juxtaposed operands.
  size_t segStart = 0;
  // A new segment also starts where an operand directly follows another, as in a & b c, which
  // gives jet_concat(a, b) c. A Group right after a Call is that call's argument list, so it stays
  // in the same segment.
  bool lastEndsOperand = false, lastIsCall = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.k == Item::Space) continue;
    if (it.k == Item::Boundary) {
      Flush(items, segStart, i, out);
      Append(out, it.text());
      // Records only the first SELECT, and only when the caller asked.
      if (it.isSelect && selectPos && *selectPos == npos) *selectPos = out.size();
      segStart = i + 1;
      lastEndsOperand = lastIsCall = false;
      continue;
    }
    bool startsOperand = it.k == Item::Atom || it.k == Item::Call || it.k == Item::Group;
    if (startsOperand && lastEndsOperand && !(it.k == Item::Group && lastIsCall)) {
      Flush(items, segStart, i, out);
      segStart = i;
    }
    lastEndsOperand = it.k == Item::Atom || it.k == Item::Group;
    lastIsCall = it.k == Item::Call;
  }
  Flush(items, segStart, items.size(), out);

  // LIMIT goes before this level's trailing blanks: SELECT TOP 5 a FROM t  becomes SELECT a FROM t
  // LIMIT 5 . levelStart keeps the trim from reaching text written before this level.
  if (!limit.empty()) {
    size_t end = out.size();
    while (end > levelStart && IsSpace(static_cast<unsigned char>(out[end - 1]))) --end;
    out.insert(end, " LIMIT " + limit);
  }
}

void Translator::WordItem(size_t i, size_t e, Item& it, std::string& limit) {
  const Tok& t = toks_[i];
  std::string_view w = Src(t);
  size_t prev = PrevSig(i);
  // Lookahead is bounded by e, so it never looks past the level's closing parenthesis.
  size_t next = NextSig(i, e);
  bool afterDot = prev != npos && toks_[prev].k == K::Dot;
  bool beforeParen = next != npos && toks_[next].k == K::LParen;
  it.sv = w;
  // A name after a dot is a member, never a keyword or a function.
  if (afterDot) {
    it.k = Item::Atom;
    QuoteIfReserved(it);
    return;
  }
  if (Is(w, "MOD")) {
    it.k = Item::Op;
    it.op = 'M';
    it.sv = "%";
    return;
  }
  if (Is(w, "SELECT")) {
    it.k = Item::Boundary;
    it.isSelect = true;
    TakeTop(i, e, limit);
    return;
  }
  // A word before '(' is a call unless it is a boundary keyword. LEFT, RIGHT and ASC are exempt
  // because they are also functions.
  if (beforeParen) {
    bool fn = Is(w, "LEFT") || Is(w, "RIGHT") || Is(w, "ASC");
    if (!fn && IsBoundaryKeyword(w)) {
      it.k = Item::Boundary;
      return;
    }
    it.k = Item::Call;
    // After INTO, FROM, JOIN, UPDATE or TABLE, a name before '(' is a table with a column list, as
    // in INSERT INTO t (a, b).
    bool tableName = prev != npos && (IsWord(prev, "INTO") || IsWord(prev, "FROM") || IsWord(prev, "JOIN") ||
                                      IsWord(prev, "UPDATE") || IsWord(prev, "TABLE"));
    if (!tableName) {
      // The trailing '$' is stripped, so Left$ and Left map to the same name. A name with no
      // translation stays as written.
      std::string fnName = JetFunctionSqlName(w.back() == '$' ? w.substr(0, w.size() - 1) : w);
      if (!fnName.empty()) {
        it.owned = true;
        it.own = std::move(fnName);
        return;
      }
    }
    if (tableName) QuoteIfReserved(it);
    return;
  }
  if (Is(w, "TRUE")) {
    it.k = Item::Atom;
    it.sv = "-1";
    return;
  }
  if (Is(w, "FALSE")) {
    it.k = Item::Atom;
    it.sv = "0";
    return;
  }
  if (Is(w, "NOW") && !IsWord(prev, "AS")) {  // Jet's Now needs no parentheses
    it.k = Item::Atom;
    it.sv = "jet_now()";
    return;
  }
  // The word is marked in skip_ together with the blanks after it, so those blanks are never
  // written. The empty Space item returned here is then dropped by Level.
  if (Is(w, "DISTINCTROW")) {
    SkipWithSpace(i, i);
    it.k = Item::Space;
    it.sv = {};
    return;
  }
  if (IsBoundaryKeyword(w)) {
    it.k = Item::Boundary;
    return;
  }
  it.k = Item::Atom;
  QuoteIfReserved(it);
}

// Finds TOP n after SELECT, optionally preceded by DISTINCT, ALL or DISTINCTROW. n must be a
// Number, and PERCENT is refused. The TOP and n tokens are skipped, and only the first TOP at a
// level sets limit.
void Translator::TakeTop(size_t select, size_t e, std::string& limit) {
  size_t j = NextSig(select, e);
  if (IsWord(j, "DISTINCT") || IsWord(j, "ALL") || IsWord(j, "DISTINCTROW")) j = NextSig(j, e);
  if (!IsWord(j, "TOP")) return;
  size_t n = NextSig(j, e);
  if (n == npos || toks_[n].k != K::Number) Fail();
  if (IsWord(NextSig(n, e), "PERCENT")) Raise(err::Unsupported);
  if (limit.empty()) limit = std::string(Src(toks_[n]));
  SkipWithSpace(j, n);
}

// Active only in DML. Brackets a word that SQLite reserves but Jet's grammar does not use, so
// SQLite reads it as a name.
void Translator::QuoteIfReserved(Item& it) const {
  if (!dml_) return;
  std::string_view w = it.text();
  if (IsJetGrammarWord(w) || !IsSqliteKeyword(w)) return;
  std::string q;
  q.reserve(w.size() + 2);
  q.push_back('[');
  q.append(w);
  q.push_back(']');
  it.own = std::move(q);
  it.owned = true;
}

// Without &, \, ^ or Mod, the segment is copied item by item. Otherwise its leading and trailing
// blanks are copied around the rendered core. With &, the core is split at each & and each part is
// rendered separately, so a & b + 1 becomes jet_concat(a, b+1).
void Translator::Flush(const std::vector<Item>& items, size_t a, size_t b, std::string& out) {
  bool amp = false, special = false;
  for (size_t i = a; i < b; ++i) {
    if (items[i].k == Item::Amp) amp = true;
    if (items[i].k == Item::Op && (items[i].op == '\\' || items[i].op == '^' || items[i].op == 'M')) special = true;
  }
  if (!amp && !special) {
    for (size_t i = a; i < b; ++i) Append(out, items[i].text());
    return;
  }
  size_t x = a, y = b;
  while (x < y && items[x].k == Item::Space) Append(out, items[x++].text());
  size_t trail = y;
  while (trail > x && items[trail - 1].k == Item::Space) --trail;
  if (!amp) {
    std::string part = RenderPart(items, x, trail);
    Append(out, part);
  } else {
    std::string call = "jet_concat(";
    size_t p = x;
    bool firstPart = true;
    // Running i up to trail, inclusive, emits the last part.
    for (size_t i = x; i <= trail; ++i) {
      if (i == trail || items[i].k == Item::Amp) {
        std::string part = RenderPart(items, p, i);
        // An empty part, from a leading & or from & &, fails the statement.
        if (part.empty()) Fail();
        if (!firstPart) call += ", ";
        Append(call, part);
        firstPart = false;
        p = i + 1;
      }
    }
    call += ')';
    Append(out, call);
  }
  for (size_t i = trail; i < y; ++i) Append(out, items[i].text());
}

std::string Translator::RenderPart(const std::vector<Item>& items, size_t a, size_t b) {
  while (a < b && items[a].k == Item::Space) ++a;
  while (b > a && items[b - 1].k == Item::Space) --b;
  bool special = false;
  for (size_t i = a; i < b; ++i)
    if (items[i].k == Item::Op && (items[i].op == '\\' || items[i].op == '^' || items[i].op == 'M')) special = true;
  std::string r;
  if (special) {
    ExprParser p{items, a, b};
    std::optional<std::string> s = p.Parse();
    if (s) return std::move(*s);
  }
  for (size_t i = a; i < b; ++i) Append(r, items[i].text());
  return r;
}

}  // namespace vx::db::jetsql
