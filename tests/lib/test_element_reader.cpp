/*
 * Tests two readers of OFX-style element text, in SGML with unclosed values or in XML. Tree is fed
 * by SetElementSource and filled by ParseTagText with TNode children from the named start tag.
 * ElementReader returns its own Element tree and reports where a read broke. Outline writes a
 * TNode tree as one line so a whole parse compares as a string; Parse and ReadWhole wrap the Tree
 * calls, and ReadWhole also expects ElementError to be 0. Cases cover headers, comments, entities,
 * CDATA, empty-element tags, cut-off text, stray end tags, length and nesting limits, and lookups
 * in document order.
 */
#include "lib/ElementReader.h"
#include "lib/Tree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <unordered_set>

namespace zl {
namespace {

// An element tree as one line: "NAME=value" for a value, children in
// parentheses, siblings separated by blanks.
std::string Outline(const TNode* parent) {
    std::string out;
    // The walk follows NextSibling and recurses into children, so the outline lists the tree in
    // document order. A node with both a value and children shows both.
    for (const TNode* c = parent->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!out.empty())
            out += ' ';
        out += test::Utf8(c->Text().View());
        if (c->HasBytes()) {
            out += '=';
            out += c->ByteText();
        }
        if (c->HasChildren()) {
            out += '(';
            out += Outline(c);
            out += ')';
        }
    }
    return out;
}

struct Parsed {
    const TNode* start = nullptr;
    std::string outline;
    int error = 0;
};

Parsed Parse(Tree& tree, std::string_view text) {
    // The source must be set before ParseTagText. The outline comes from Root, so anything added
    // outside the start element shows up as well, and ElementError is read after the parse.
    tree.SetElementSource(text);
    Parsed p;
    p.start = tree.ParseTagText("OFX");
    p.outline = Outline(tree.Root());
    p.error = tree.ElementError();
    return p;
}

// Reads the text from "OFX", expecting all of it read; the start element.
const TNode* ReadWhole(Tree& tree, std::string_view text) {
    tree.SetElementSource(text);
    const TNode* start = tree.ParseTagText("OFX");
    EXPECT_NE(start, nullptr);
    EXPECT_EQ(tree.ElementError(), 0);
    return start;
}

void ExpectReadWhole(std::string_view text, std::string_view outline) {
    Tree tree;
    ReadWhole(tree, text);
    EXPECT_EQ(Outline(tree.Root()), outline);
}

std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

std::string Value(const TNode* below, std::u16string_view name) {
    // A missing element fails the test and yields an empty string, so later comparisons fail on a
    // readable value instead of a null dereference.
    const TNode* n = below->FindText(name);
    EXPECT_NE(n, nullptr) << test::Utf8(name);
    return n != nullptr ? std::string(n->ByteText()) : std::string();
}

// The header block before the first tag and the values left without end tags make up the SGML
// form. &amp; in the NAME value must decode to &.
constexpr std::string_view kSgmlStatement = "OFXHEADER:100\r\n"
                                            "DATA:OFXSGML\r\n"
                                            "VERSION:102\r\n"
                                            "CHARSET:UTF-8\r\n"
                                            "\r\n"
                                            "<OFX>\r\n"
                                            "<SIGNONMSGSRSV1>\r\n"
                                            "<SONRS>\r\n"
                                            "<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
                                            "<DTSERVER>20240501120000[+9:JST]\r\n"
                                            "<FI><ORG>Zemlark Bank</FI>\r\n"
                                            "</SONRS>\r\n"
                                            "</SIGNONMSGSRSV1>\r\n"
                                            "<BANKMSGSRSV1><STMTTRNRS><STMTRS>\r\n"
                                            "<CURDEF>JPY\r\n"
                                            "<BANKACCTFROM><ACCTID>1234567</BANKACCTFROM>\r\n"
                                            "<BANKTRANLIST>\r\n"
                                            "<DTSTART>20240401\r\n"
                                            "<STMTTRN>\r\n"
                                            "<TRNTYPE>DEBIT\r\n"
                                            "<DTPOSTED>20240402\r\n"
                                            "<TRNAMT>-1200\r\n"
                                            "<FITID>000101\r\n"
                                            "<NAME>Corner Shop &amp; Cafe\r\n"
                                            "</STMTTRN>\r\n"
                                            "<STMTTRN>\r\n"
                                            "<TRNTYPE>CREDIT\r\n"
                                            "<DTPOSTED>20240425\r\n"
                                            "<TRNAMT>250000\r\n"
                                            "<FITID>000102\r\n"
                                            "<NAME>Salary\r\n"
                                            "</STMTTRN>\r\n"
                                            "</BANKTRANLIST>\r\n"
                                            "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\r\n"
                                            "</OFX>\r\n";

TEST(ElementReader, SgmlStatementWithHeaderBlockAndUnclosedValues) {
    ExpectReadWhole(kSgmlStatement,
                    "OFX(SIGNONMSGSRSV1(SONRS(STATUS(CODE=0 SEVERITY=INFO) "
                    "DTSERVER=20240501120000[+9:JST] FI(ORG=Zemlark Bank))) "
                    "BANKMSGSRSV1(STMTTRNRS(STMTRS(CURDEF=JPY BANKACCTFROM(ACCTID=1234567) "
                    "BANKTRANLIST(DTSTART=20240401 "
                    "STMTTRN(TRNTYPE=DEBIT DTPOSTED=20240402 TRNAMT=-1200 FITID=000101 "
                    "NAME=Corner Shop & Cafe) "
                    "STMTTRN(TRNTYPE=CREDIT DTPOSTED=20240425 TRNAMT=250000 FITID=000102 "
                    "NAME=Salary))))))");
}

// One document holds an XML declaration, a processing instruction, comments (one inside a value),
// an empty-element tag, an attribute and character references.
constexpr std::string_view kXmlStatement =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\"?>\n"
    "<!-- written for the test -->\n"
    "<OFX>\n"
    "  <SIGNONMSGSRSV1>\n"
    "    <SONRS>\n"
    "      <STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>\n"
    "      <FI><ORG>Card &lt;Co&gt;</ORG></FI>\n"
    "    </SONRS>\n"
    "  </SIGNONMSGSRSV1>\n"
    "  <CREDITCARDMSGSRSV1>\n"
    "    <CCSTMTTRNRS>\n"
    "      <CCSTMTRS>\n"
    "        <CURDEF>JPY</CURDEF>\n"
    "        <CCACCTFROM><ACCTID>9876</ACCTID></CCACCTFROM>\n"
    "        <BANKTRANLIST>\n"
    "          <STMTTRN>\n"
    "            <TRNTYPE>PAYMENT</TRNTYPE>\n"
    "            <DTPOSTED>20240403</DTPOSTED>\n"
    "            <TRNAMT>-3480</TRNAMT>\n"
    "            <NAME>Book<!-- shop -->store</NAME>\n"
    "            <MEMO/>\n"
    "          </STMTTRN>\n"
    "          <STMTTRN>\n"
    "            <DTPOSTED>20240410</DTPOSTED>\n"
    "            <TRNAMT type=\"x\">-980</TRNAMT>\n"
    "            <NAME>&#x30B3;&#12540;&#x30D2;&#x30FC;</NAME>\n"
    "          </STMTTRN>\n"
    "        </BANKTRANLIST>\n"
    "      </CCSTMTRS>\n"
    "    </CCSTMTTRNRS>\n"
    "  </CREDITCARDMSGSRSV1>\n"
    "</OFX>\n";

TEST(ElementReader, XmlStatementWithDeclarationCommentsAndEmptyElements) {
    ExpectReadWhole(kXmlStatement,
                    "OFX(SIGNONMSGSRSV1(SONRS(STATUS(CODE=0 SEVERITY=INFO) FI(ORG=Card <Co>))) "
                    "CREDITCARDMSGSRSV1(CCSTMTTRNRS(CCSTMTRS(CURDEF=JPY CCACCTFROM(ACCTID=9876) "
                    "BANKTRANLIST("
                    "STMTTRN(TRNTYPE=PAYMENT DTPOSTED=20240403 TRNAMT=-3480 NAME=Bookstore MEMO) "
                    "STMTTRN(DTPOSTED=20240410 TRNAMT=-980 NAME=\u30b3\u30fc\u30d2\u30fc))))))");
}

// What a statement reader does: the institution, the statement element and
// its currency, then every transaction of the list in document order.
TEST(ElementReader, StatementElementsAreFoundByNameInDocumentOrder) {
    struct Statement {
        std::string_view text;
        std::u16string_view element;
        const char* org;
        const char* amounts;
    };
    // The two documents put their transactions under differently named statement elements. Each
    // case therefore names the element to find and the amounts expected, in order.
    for (const Statement& s :
         {Statement{kSgmlStatement, u"STMTTRNRS", "Zemlark Bank", "-1200;250000;"},
          Statement{kXmlStatement, u"CCSTMTTRNRS", "Card <Co>", "-3480;-980;"}}) {
        Tree tree;
        const TNode* ofx = ReadWhole(tree, s.text);
        ASSERT_NE(ofx, nullptr);
        const TNode* sonrs = ofx->FindText(u"SONRS");
        ASSERT_NE(sonrs, nullptr);
        EXPECT_EQ(Value(sonrs, u"ORG"), s.org);
        const TNode* statement = ofx->FindText(s.element);
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(Value(statement, u"CURDEF"), "JPY");

        const TNode* list = statement->FindText(u"BANKTRANLIST");
        ASSERT_NE(list, nullptr);
        std::string amounts;
        // FindText with a previous match as its second argument continues the search after it.
        // This walks every STMTTRN under the list until it returns null.
        for (const TNode* t = list->FindText(u"STMTTRN"); t != nullptr;
             t = list->FindText(u"STMTTRN", t)) {
            amounts += Value(t, u"TRNAMT");
            amounts += ';';
        }
        EXPECT_EQ(amounts, s.amounts);
    }
}

struct Case {
    const char* what;
    std::string_view text;
    const char* outline; // null: the start tag is not found
    // error is what ElementError must report: -1 where the text broke off or an end tag did not
    // match an open element, and 0 otherwise.
    int error;
};

// gtest prints a parameter through PrintTo, so a failing case is shown by its description.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class ElementCases : public testing::TestWithParam<Case> {};

TEST_P(ElementCases, GiveTheTreeAndTheErrorFlag) {
    const Case& c = GetParam();
    Tree tree;
    const Parsed p = Parse(tree, c.text);
    // When the start tag is never found, nothing at all may be added to the tree.
    if (c.outline == nullptr) {
        EXPECT_EQ(p.start, nullptr);
        EXPECT_FALSE(tree.Root()->HasChildren());
        return;
    }
    ASSERT_NE(p.start, nullptr);
    EXPECT_EQ(p.outline, c.outline);
    EXPECT_EQ(p.error, c.error);
}

using namespace std::string_view_literals;

// In these cases a zero byte ends the text as its end would, and an end tag of an outer container
// counts as broken. CDATA is kept as it stands, even when blank, while blank text between tags is
// layout. Unknown or invalid entities are left as written.
INSTANTIATE_TEST_SUITE_P(
    ElementReader, ElementCases,
    testing::Values(
        Case{"no text", "", nullptr, 0},
        Case{"only a header", "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n", nullptr, 0},
        Case{"value ends at the end of the text", "<OFX><A>12", "OFX(A=12)", -1},
        Case{"cut off after the start tag", "<OFX>", "OFX", -1},
        Case{"cut off inside an end tag", "<OFX><A>1\n</OF", "OFX(A=1)", -1},
        Case{"cut off inside a container", "<OFX><L><A>1\n", "OFX(L(A=1))", -1},
        Case{"zero byte ends the text", "<OFX><A>1\n\0</OFX>"sv, "OFX(A=1)", -1},
        Case{"start element with only a value", "<OFX>1</OFX><A>2", "OFX=1", 0},
        Case{"end tag closes the text", "<OFX><A>1\n</OFX>", "OFX(A=1)", 0},
        Case{"comment inside a value", "<OFX><A>12<!-- x -->34\n</OFX>", "OFX(A=1234)", 0},
        Case{"control bytes dropped", "<OFX><A>1\t2\r\n<B>\x01x\n</OFX>", "OFX(A=12 B=x)", 0},
        Case{"empty-element tag then more", "<OFX><A/><B>1\n</OFX>", "OFX(A B=1)", 0},
        Case{"empty-element tag as first child", "<OFX><L><E/><F>1</F></L></OFX>", "OFX(L(E F=1))",
             0},
        Case{"start tag with its own end tag", "<OFX><A></A><B>1\n</OFX>", "OFX(A B=1)", 0},
        Case{"blank value is layout", "<OFX>  <L>  <A>1</A>  </L>  </OFX>", "OFX(L(A=1))", 0},
        Case{"spaces kept inside a value", "<OFX><A> x y \n</OFX>", "OFX(A= x y )", 0},
        Case{"attributes ignored", "<OFX><A k=\"v\">1</A><B k=\"/\" /></OFX>", "OFX(A=1 B)", 0},
        Case{"stray end tag stops the reading", "<OFX><A>1\n</B><C>2\n</OFX>", "OFX(A=1)", -1},
        Case{"end tag of an outer container", "<OFX><L><A>1\n</OFX>", "OFX(L(A=1))", -1},
        Case{"entities", "<OFX><A>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x1F600;\n</OFX>",
             "OFX(A=&<>\"'AB\xF0\x9F\x98\x80)", 0},
        Case{"cdata taken as it stands", "<OFX><A><![CDATA[x &amp; <y>\n]]>z&amp;\n</OFX>",
             "OFX(A=x &amp; <y>z&)", 0},
        Case{"cdata of blanks is a value", "<OFX><A><![CDATA[ ]]></A><B>1\n</OFX>", "OFX(A=  B=1)",
             0},
        Case{"unknown entities stay", "<OFX><A>a&b &nbsp; &#1; &#xD800; &#; &amp\n</OFX>",
             "OFX(A=a&b &nbsp; &#1; &#xD800; &#; &amp)", 0},
        Case{"text before the start tag ignored", "<X>junk</X>\n<OFX><A>1\n</OFX>", "OFX(A=1)", 0}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so every other character of
        // the description becomes an underscore.
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ElementReader, LongNamesAndValuesAreCut) {
    // A 3000-character name and a 3000-character value are kept to their first 2047. The equally
    // long end tag still closes the container, and no error is reported.
    const std::string longName(3000, 'N');
    std::string text = "<OFX><";
    text += longName;
    text += "><V>";
    text += std::string(3000, 'x');
    text += "\n</";
    text += longName;
    text += "></OFX>";
    Tree tree;
    const TNode* ofx = ReadWhole(tree, text);
    ASSERT_NE(ofx, nullptr);
    const TNode* container = ofx->FirstChild();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Text().Length(), 2047);
    ASSERT_NE(container->FirstChild(), nullptr);
    EXPECT_EQ(container->FirstChild()->ByteText(), std::string(2047, 'x'));
}

std::string Nested(std::size_t depth) {
    // depth L containers wrap one value V inside OFX, and each is closed again in reverse order.
    return "<OFX>" + Repeat("<L>", depth) + "<V>1" + Repeat("</L>", depth) + "</OFX>";
}

TEST(ElementReader, NestingUpToTheLimitIsRead) {
    // The start element and the containers inside it fill the limit.
    constexpr int kDepth = static_cast<int>(ElementReader::kDeepestNesting) - 1;
    Tree tree;
    const TNode* ofx = ReadWhole(tree, Nested(kDepth));
    ASSERT_NE(ofx, nullptr);
    const TNode* v = ofx->FindText(u"V");
    ASSERT_NE(v, nullptr);
    // OFX is a child of the root, so V, under kDepth containers, sits at depth kDepth + 2.
    EXPECT_EQ(v->depth, kDepth + 2);
    EXPECT_EQ(v->ByteText(), "1");
    EXPECT_EQ(tree.ElementError(), 0);
}

TEST(ElementReader, DeeperNestingIsRefusedWithoutReadingOn) {
    // At the limit itself, and far past it, Read still returns the start element but reports
    // TooDeep and a broken read, and V below the limit is not kept.
    for (const std::size_t depth : {ElementReader::kDeepestNesting, std::size_t{1200000}}) {
        SCOPED_TRACE(depth);
        const std::string text = Nested(depth);
        ElementReader reader(text);
        const std::optional<Element> ofx = reader.Read("OFX");
        ASSERT_TRUE(ofx.has_value());
        EXPECT_TRUE(reader.Broken());
        EXPECT_TRUE(reader.TooDeep());
        EXPECT_EQ(ofx->Find(u"V"), nullptr);
    }
}

// A long statement is read in time proportional to its length, each
// element with an id of its own.
TEST(ElementReader, ManyElementsGetDistinctIds) {
    // Each transaction adds a STMTTRN and a TRNAMT. Together with OFX and BANKTRANLIST, that makes
    // 2 * 100000 + 2 elements that must all get distinct ids.
    constexpr int kCount = 100000;
    std::string text = "<OFX><BANKTRANLIST>\n";
    for (int i = 0; i < kCount; ++i) {
        text += "<STMTTRN><TRNAMT>";
        text += std::to_string(i);
        text += "</STMTTRN>\n";
    }
    text += "</BANKTRANLIST></OFX>";
    Tree tree;
    const TNode* ofx = ReadWhole(tree, text);
    ASSERT_NE(ofx, nullptr);
    std::unordered_set<std::int32_t> ids{ofx->id, ofx->FirstChild()->id};
    int amounts = 0;
    // The walk resumes after each match, so the amounts must come back as 0, 1, 2 and so on in
    // document order.
    for (const TNode* n = ofx->FindText(u"TRNAMT"); n != nullptr; n = ofx->FindText(u"TRNAMT", n)) {
        EXPECT_EQ(n->ByteText(), std::to_string(amounts));
        ids.insert(n->id);
        ids.insert(n->Parent()->id);
        ++amounts;
    }
    EXPECT_EQ(amounts, kCount);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(2 * kCount + 2));
}

} // namespace
} // namespace zl

namespace zl {
namespace {

// The reader's own tree: names, decoded values, children in order, and a
// broken end kept with what was read before it.
TEST(ElementReaderTree, GivesNamesValuesAndChildren) {
    // A's value ends at the line break and decodes &amp;. B holds two C children, the second one
    // empty, and has no text of its own.
    const std::string text = "<OFX><A>x &amp; y\n<B><C>1</C><C/></B></OFX>";
    ElementReader reader(text);
    const std::optional<Element> ofx = reader.Read("OFX");
    ASSERT_TRUE(ofx);
    EXPECT_FALSE(reader.Broken());
    ASSERT_EQ(ofx->children.size(), 2u);
    EXPECT_EQ(ofx->children[0].name, u"A");
    EXPECT_EQ(ofx->children[0].text, "x & y");
    const Element* b = ofx->Find(u"B");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->text.empty());
    // FindAll searches the whole tree below OFX, and its second match is the very child held in
    // B's vector, not a copy.
    const std::vector<const Element*> cs = ofx->FindAll(u"C");
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0]->text, "1");
    EXPECT_EQ(cs[1], &b->children[1]);

    // An end tag naming no open element breaks the read, but what was read before it stays in the
    // returned tree. A start name absent from the text gives no element at all.
    const std::string cut = "<OFX><B><C>1</C></X>";
    ElementReader broken(cut);
    const std::optional<Element> partial = broken.Read("OFX");
    ASSERT_TRUE(partial);
    EXPECT_TRUE(broken.Broken());
    EXPECT_NE(partial->Find(u"C"), nullptr);
    EXPECT_FALSE(ElementReader(cut).Read("STMTTRN"));
}

TEST(ElementReaderTree, ABreakNamesItsPlaceAndMarksTheElementsStillOpen) {
    struct Case {
        std::string_view text;
        std::u16string_view openElement, endTag;
    };
    // In the first text the read stops at the end, inside the second T, so no end tag is named. In
    // the second, </M> closes nothing and the break names it; L is then the innermost element
    // still open.
    for (const Case& c : {Case{"<OFX><L><T><A>1\n</T><T><A>2", u"T", u""},
                          Case{"<OFX><L><T><A>1\n</T><T><A>2\n</T></M>", u"L", u"M"}}) {
        SCOPED_TRACE(test::Utf8(c.endTag));
        ElementReader reader(c.text);
        const std::optional<Element> ofx = reader.Read("OFX");
        ASSERT_TRUE(ofx);
        ASSERT_TRUE(reader.Broken());
        EXPECT_EQ(reader.Break().openElement, c.openElement);
        EXPECT_EQ(reader.Break().endTag, c.endTag);
        const std::vector<const Element*> ts = ofx->FindAll(u"T");
        ASSERT_EQ(ts.size(), 2u);
        // Every element still open at the break is marked unfinished, and those closed before it
        // are not. The second T is unfinished only where the text ran out inside it.
        EXPECT_TRUE(ofx->unfinished);
        EXPECT_TRUE(ofx->Find(u"L")->unfinished);
        EXPECT_FALSE(ts[0]->unfinished);
        EXPECT_EQ(ts[1]->unfinished, c.endTag.empty());
        EXPECT_EQ(ts[1]->Find(u"A")->text, "2");
    }
    // An unbroken read leaves the break's open element empty.
    ElementReader whole("<OFX><A>1</A></OFX>");
    ASSERT_TRUE(whole.Read("OFX"));
    EXPECT_FALSE(whole.Broken());
    EXPECT_EQ(whole.Break().openElement, u"");
}

// The text may end right after a start tag, inside the next tag, inside a
// value or right after a leaf's own end tag: the element it ends in is
// unfinished, as the ones around it are, and the break is the end of text.
TEST(ElementReaderTree, TheElementTheTextEndsInIsUnfinished) {
    struct Case {
        std::string_view text;
        bool lastValueCut;
    };
    // lastValueCut is true only where the text stops in the middle of A's value. A value ended by
    // a line break or by its own end tag is whole, even though its T is not.
    for (const Case& c :
         {Case{"<OFX><L><T><A>1\n</T><T>", false}, Case{"<OFX><L><T><A>1\n</T><T>\n", false},
          Case{"<OFX><L><T><A>1\n</T><T>\n<A", false}, Case{"<OFX><L><T><A>1\n</T><T><A>2", true},
          Case{"<OFX><L><T><A>1\n</T><T><A>2\n", false},
          Case{"<OFX><L><T><A>1\n</T><T><A>2\n</T", false},
          Case{"<OFX><L><T><A>1</A></T><T><A>2</A>", false}}) {
        SCOPED_TRACE(std::string(c.text));
        ElementReader reader(c.text);
        const std::optional<Element> ofx = reader.Read("OFX");
        ASSERT_TRUE(ofx);
        ASSERT_TRUE(reader.Broken());
        EXPECT_EQ(reader.Break().endTag, u"");
        EXPECT_EQ(reader.Break().openElement, u"T");
        const std::vector<const Element*> ts = ofx->FindAll(u"T");
        ASSERT_EQ(ts.size(), 2u);
        EXPECT_FALSE(ts[0]->unfinished);
        EXPECT_FALSE(ts[0]->Find(u"A")->unfinished);
        EXPECT_TRUE(ts[1]->unfinished);
        // The cases that end before the second T's A has begun have no A to check.
        if (const Element* a = ts[1]->Find(u"A")) {
            EXPECT_EQ(a->unfinished, c.lastValueCut);
        }
    }
}

} // namespace
} // namespace zl
