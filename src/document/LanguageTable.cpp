// The built-in languages: lexer, extensions, file names, comment markers, lexer properties and the words
// of each lexer keyword set.
#include "document/LanguageTable.h"

namespace {

// Keyword lists; a list that several languages share is written once.
constexpr char kC0[] =
    "alignas alignof auto bool break case char const constexpr continue default do double else enum "
    "extern false float for goto if inline int long nullptr register restrict return short signed sizeof "
    "static static_assert struct switch thread_local true typedef typeof typeof_unqual union unsigned "
    "void volatile while _Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 "
    "_Decimal64 _Generic _Imaginary _Noreturn _Static_assert _Thread_local _Pragma asm __asm__ "
    "__attribute__";

// Type names for keyword set 1 of the C row; sets are counted from 0 in the inner braces that end
// a row of kLanguages. Adjacent literals join with nothing between them, so the space before a
// closing quote is what keeps wint_t and wctype_t apart at the first line break. kObjc1 starts
// with a copy of these words, so a type added here reaches Objective-C only when it is added there
// too.
constexpr char kC1[] =
    "size_t ssize_t ptrdiff_t intptr_t uintptr_t intmax_t uintmax_t max_align_t nullptr_t wchar_t wint_t "
    "wctype_t char8_t char16_t char32_t int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t "
    "uint64_t int_least8_t int_least16_t int_least32_t int_least64_t uint_least8_t uint_least16_t "
    "uint_least32_t uint_least64_t int_fast8_t int_fast16_t int_fast32_t int_fast64_t uint_fast8_t "
    "uint_fast16_t uint_fast32_t uint_fast64_t FILE fpos_t off_t time_t clock_t tm timespec div_t ldiv_t "
    "lldiv_t imaxdiv_t va_list jmp_buf sig_atomic_t mbstate_t errno_t rsize_t fenv_t fexcept_t float_t "
    "double_t atomic_int atomic_bool atomic_flag thrd_t mtx_t cnd_t tss_t once_flag memory_order complex "
    "imaginary lconv constraint_handler_t atomic_size_t";

// Documentation commands for set 2 of six rows on the cpp lexer: C, C++, Objective-C,
// Objective-C++, CUDA and Arduino. The names stand without their at sign or backslash, because the
// lexer skips that first character before it looks the word up: for "@brief" it asks for brief. A
// name written here with its mark would never match. Case counts, so inheritDoc and docRoot keep
// their capitals.
constexpr char kDoxygenTags[] =
    "a addindex addtogroup anchor arg attention author authors b brief bug c callergraph callgraph "
    "category cite class code concept cond copybrief copydetails copydoc copyright date def defgroup "
    "deprecated details diafile dir docbookinclude docbookonly dontinclude dot dotfile doxyconfig e else "
    "elseif em emoji endcode endcond enddocbookonly enddot endhtmlonly endif endinternal endlatexonly "
    "endlink endmanonly endmsc endparblock endrtfonly endsecreflist endverbatim enduml endxmlonly enum "
    "example exception extends file fileinfo fn headerfile hidecallergraph hidecallgraph hideenumvalues "
    "hideincludedbygraph hideincludegraph hideinitializer hiderefby hiderefs htmlinclude htmlonly "
    "idlexcept if ifnot image implements include includedoc includelineno ingroup interface internal "
    "invariant latexinclude latexonly li line lineinfo link mainpage maninclude manonly memberof module "
    "msc mscfile n name namespace noop nosubgrouping note overload p package page par paragraph param "
    "parblock post pre private privatesection property protected protectedsection protocol public "
    "publicsection pure qualifier raisewarning ref refitem related relatedalso relates relatesalso "
    "remark remarks result return returns retval rtfinclude rtfonly sa secreflist section see short "
    "showdate showenumvalues showinitializer showrefby showrefs since skip skipline snippet snippetdoc "
    "snippetlineno startuml static struct subpage subsection subsubsection tableofcontents test throw "
    "throws todo tparam typedef union until var verbatim verbinclude version vhdlflow warning weakgroup "
    "xmlinclude xmlonly xrefitem docRoot inheritDoc linkplain literal serial serialData serialField "
    "value showinlinesource hideinlinesource iliteral endiliteral plantumlfile";

// Words picked out inside comments, set 5 of the cpp lexer. The rows that name that lexer all
// share this one list, so a marker added here shows in C, Java, Go, HLSL and the rest at once.
// Rows with other lexers do not read it: 68k assembly and ABL have marker lists of their own,
// kA68k4 and kAbl3.
constexpr char kTaskMarkers[] =
    "BUG FIXME HACK NOTE TODO XXX";

// C++ keywords for set 0, the first set the cpp lexer asks, with the spelled operators such as
// and_eq and the contextual words final, override, import and module. wchar_t and the charN_t
// names are here because they are keywords in C++, while C has them among its types in kC1.
// kObjcpp0, kCuda0 and kArduino0 open with a copy of this text, so a new keyword has to go into
// four lists.
constexpr char kCpp0[] =
    "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
    "char32_t class compl concept const consteval constexpr constinit const_cast continue co_await "
    "co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern "
    "false final float for friend goto if import inline int long module mutable namespace new noexcept "
    "not not_eq nullptr operator or or_eq override private protected public register reinterpret_cast "
    "requires return short signed sizeof static static_assert static_cast struct switch template this "
    "thread_local throw true try typedef typeid typename union unsigned using virtual void volatile "
    "wchar_t while xor xor_eq transaction_safe synchronized atomic_cancel reflexpr";

// Standard library types for set 1 of the C++ row, written without std:: because the lexer takes
// the colons as operators and looks up what follows them: in std::vector the word asked for is
// vector. A variable that happens to be named any or set gets the same style. kCuda1 and kArduino1
// start with these same words and must be changed along with this list.
constexpr char kCpp1[] =
    "size_t ssize_t ptrdiff_t intptr_t uintptr_t intmax_t uintmax_t max_align_t nullptr_t byte int8_t "
    "int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t string wstring u8string u16string "
    "u32string string_view wstring_view vector array deque list forward_list map multimap set multiset "
    "unordered_map unordered_set unordered_multimap unordered_multiset stack queue priority_queue pair "
    "tuple optional variant any function shared_ptr unique_ptr weak_ptr span bitset complex valarray "
    "atomic mutex thread jthread future promise initializer_list ostream istream iostream stringstream "
    "fstream regex expected";

// C# statement words, modifiers and contextual words for set 0. The predefined types are left to
// kCsharp1, since a word found in set 0 is never looked up in set 1 and would lose its type style.
// Contextual words such as value, get or from are matched by spelling alone, so they take the
// keyword style also where they serve as plain names.
constexpr char kCsharp0[] =
    "abstract as base break case catch checked class const continue default delegate do else enum event "
    "explicit extern false finally fixed for foreach goto if implicit in interface internal is lock "
    "namespace new null operator out override params private protected public readonly ref return sealed "
    "sizeof stackalloc static struct switch this throw true try typeof unchecked unsafe using virtual "
    "volatile while add alias and args ascending async await by descending equals file from get global "
    "group init into join let managed nameof not notnull on or orderby partial record remove required "
    "scoped select set unmanaged value var when where with yield allows field";

// The predefined C# types, with dynamic, nint and nuint, for set 1. Their lower case separates
// string here from String in kCsharp3: the cpp lexer compares case as written, so the two
// spellings land in different styles although they name the same type.
constexpr char kCsharp1[] =
    "bool byte char decimal double float int long object sbyte short string uint ulong ushort void "
    "dynamic nint nuint";

// Names used in C# documentation comments, for set 2: XML elements such as summary, typeparam and
// inheritdoc, then attribute names such as cref and langword. Other rows on this lexer put at-sign
// or backslash tags in the same set. The angle brackets are no part of an entry.
constexpr char kCsharp2[] =
    "c code description example exception include inheritdoc item list listheader para param paramref "
    "permission remarks returns see seealso summary term typeparam typeparamref value cref name href "
    "langword br";

// Common .NET class, interface and delegate names for set 3, which the cpp lexer asks after sets 0
// and 1. Generic types appear by their bare name, because the angle bracket ends the word:
// Dictionary<string, int> is looked up as Dictionary. The list is a selection, and a type that is
// not in it keeps the plain identifier style.
constexpr char kCsharp3[] =
    "Action Func Task ValueTask List Dictionary HashSet Queue Stack LinkedList SortedDictionary "
    "IEnumerable IEnumerator ICollection IList IDictionary IReadOnlyList IReadOnlyCollection "
    "IReadOnlyDictionary IDisposable IComparable IEquatable IComparer IEqualityComparer Exception "
    "ArgumentException ArgumentNullException ArgumentOutOfRangeException InvalidOperationException "
    "NotImplementedException NotSupportedException NullReferenceException IndexOutOfRangeException "
    "KeyNotFoundException FormatException OperationCanceledException IOException Console String "
    "StringBuilder Math Convert DateTime DateTimeOffset TimeSpan Guid Object Array Enum Nullable Lazy "
    "Tuple Span ReadOnlySpan Encoding File Path Directory Stream MemoryStream FileStream StreamReader "
    "StreamWriter Thread CancellationToken CancellationTokenSource Regex Attribute Type Random Uri";

// Java keywords and literals for set 0. The tail from module to transitive holds the words of a
// module declaration, and var, yield, record, sealed and permits are contextual too, so a method
// called with or to is styled like a keyword. The primitive types are kept apart in kJava1.
constexpr char kJava0[] =
    "abstract assert break case catch class const continue default do else enum extends final finally "
    "for goto if implements import instanceof interface native new package private protected public "
    "return static strictfp super switch synchronized this throw throws transient try volatile while "
    "true false null var yield record sealed permits when module open opens requires exports to uses "
    "provides with transitive";

// Primitive types and void, set 1 of both Java and Groovy. Sharing is by pointer to the same
// array, so an edit here changes the two languages together; a word meant for Groovy alone belongs
// in one of the kGroovy lists.
constexpr char kJava1[] =
    "boolean byte char double float int long short void";

// Javadoc tags, used as set 2 by Java, Groovy, ActionScript and Haxe. They are stored without the
// at sign, like the Doxygen names, and an inline tag such as {@code x} is matched by the word
// code. A tag added for one of these four languages appears in the other three as well.
constexpr char kJavadocTags[] =
    "author code deprecated docRoot exception hidden index inheritDoc link linkplain literal param "
    "provides return see serial serialData serialField since snippet summary systemProperty throws uses "
    "value version apiNote";

// Class names from the Java library for set 3. Annotations such as Override and SuppressWarnings
// stand here without their at sign. kGroovy3 repeats this text and adds two names at its end, so a
// class wanted in both languages must be added twice.
constexpr char kJava3[] =
    "String Object Integer Long Double Float Boolean Character Byte Short Math System StringBuilder List "
    "ArrayList LinkedList Map HashMap TreeMap LinkedHashMap Set HashSet TreeSet LinkedHashSet Queue "
    "Deque ArrayDeque Iterator Iterable Collection Collections Arrays Optional Stream Collectors Thread "
    "Runnable Exception RuntimeException IllegalArgumentException IllegalStateException "
    "NullPointerException IOException Override Deprecated FunctionalInterface SuppressWarnings Class "
    "Enum Record Comparable Comparator CharSequence Number Void Throwable";

// Kotlin words for set 0 in three runs: the hard keywords from as to while, the soft ones from by
// to where, and the modifiers from abstract to value. Only the first run is reserved in Kotlin;
// data, open or value can name a variable and still get the keyword style, since the list knows
// nothing of context.
constexpr char kKotlin0[] =
    "as break class continue do else false for fun if in interface is null object package return super "
    "this throw true try typealias val var when while by catch constructor finally get import init set "
    "where abstract annotation companion const crossinline data enum external final infix inline inner "
    "internal lateinit noinline open operator out override private protected public reified sealed "
    "suspend tailrec vararg value";

// Kotlin's built-in types and common collections for set 1. Int and Boolean are ordinary class
// names in Kotlin, so there is no separate list of lower-case primitives as in Java, and the row
// leaves set 3 empty. The specialised arrays, IntArray to CharArray, are spelled out because a
// word is matched whole and not by its ending.
constexpr char kKotlin1[] =
    "Any Unit Nothing Int Long Short Byte Double Float Boolean Char String Array IntArray LongArray "
    "ShortArray ByteArray DoubleArray FloatArray BooleanArray CharArray List MutableList Set MutableSet "
    "Map MutableMap Collection MutableCollection Iterable Sequence Pair Triple Comparable Number "
    "CharSequence Lazy";

// KDoc tags for set 2, stored without the at sign. Kotlin has its own short list because tags such
// as receiver, property and constructor are not in kJavadocTags.
constexpr char kKotlin2[] =
    "author constructor exception param property receiver return sample see since suppress throws";

// Scala keywords for set 0. The reserved words of the older syntax come first; from enum on follow
// the words of the newer one, such as given, using, derives and extension. Several of those are
// soft keywords, so a value named end or open is styled as a keyword.
constexpr char kScala0[] =
    "abstract case catch class def do else extends false final finally for if implicit import lazy match "
    "new null object override package private protected return sealed super this throw trait try true "
    "type val var while with yield enum export given then using derives end extension inline opaque open "
    "transparent";

// Basic Scala types for set 1 along with the constructors and objects that go with them: Some and
// None beside Option, Left and Right beside Either. Tuple2 is the one tuple class in the list;
// since words are matched whole, Tuple3 would need an entry of its own.
constexpr char kScala1[] =
    "Any AnyRef AnyVal Nothing Null Unit Int Long Short Byte Double Float Boolean Char String Array List "
    "Seq Vector Map Set Option Some None Either Left Right Tuple2 Future Iterator Iterable BigInt "
    "BigDecimal";

// Scaladoc tags for set 2, without their at sign. The group family, from group to groupprio, sorts
// members on a documentation page. The spelling inheritdoc is all lower case here, whereas
// kJavadocTags has inheritDoc; the lookup is exact, so the two are not interchangeable.
constexpr char kScala2[] =
    "author constructor define deprecated example group groupdesc groupname groupprio inheritdoc "
    "migration note param return see since throws todo tparam usecase version contentDiagram";

// Groovy keywords for set 0: Java's statement words with additions such as def, as, in, trait and
// threadsafe. The primitive types and void are absent because the Groovy row takes them from
// kJava1 in set 1.
constexpr char kGroovy0[] =
    "abstract as assert break case catch class const continue def default do else enum extends false "
    "final finally for goto if implements import in instanceof interface native new null package private "
    "protected public return static strictfp super switch synchronized this threadsafe throw throws "
    "trait transient true try var volatile while record sealed permits yield";

// Set 3 of Groovy: the words of kJava3 in the same order, then GString and Closure. The first part
// is a copy and not a reference, so a change to the Java list does not carry over by itself.
constexpr char kGroovy3[] =
    "String Object Integer Long Double Float Boolean Character Byte Short Math System StringBuilder List "
    "ArrayList LinkedList Map HashMap TreeMap LinkedHashMap Set HashSet TreeSet LinkedHashSet Queue "
    "Deque ArrayDeque Iterator Iterable Collection Collections Arrays Optional Stream Collectors Thread "
    "Runnable Exception RuntimeException IllegalArgumentException IllegalStateException "
    "NullPointerException IOException Override Deprecated FunctionalInterface SuppressWarnings Class "
    "Enum Record Comparable Comparator CharSequence Number Void Throwable GString Closure";

// JavaScript words with two kinds of reader: set 0 of the JavaScript row, and set 1 of the HTML,
// PHP, ASP, ASP.NET, JSP and XML rows, where they colour embedded script. An edit therefore shows
// inside web pages too. The tail, from async to arguments, holds contextual words and global names
// such as NaN that are not reserved.
constexpr char kJavaScriptKeywords[] =
    "break case catch class const continue debugger default delete do else export extends false finally "
    "for function if import in instanceof new null return super switch this throw true try typeof var "
    "void while with yield let static enum await implements package protected interface private public "
    "async of get set undefined NaN Infinity arguments";

// Global objects of JavaScript, set 1 in the JavaScript row and set 3 in CoffeeScript, whose lexer
// keeps global classes there. kTypescript1 opens with the same words as a copy, so a new global
// such as a typed array class has to be entered in both arrays to reach the three languages.
constexpr char kJavaScriptBuiltins[] =
    "Array ArrayBuffer AsyncFunction Atomics BigInt BigInt64Array BigUint64Array Boolean DataView Date "
    "Error EvalError FinalizationRegistry Float32Array Float64Array Function Generator GeneratorFunction "
    "Int8Array Int16Array Int32Array Intl JSON Map Math Number Object Promise Proxy RangeError "
    "ReferenceError Reflect RegExp Set SharedArrayBuffer String Symbol SyntaxError TypeError URIError "
    "Uint8Array Uint8ClampedArray Uint16Array Uint32Array WeakMap WeakRef WeakSet AggregateError "
    "globalThis console AsyncGeneratorFunction";

// Tags for documentation comments in JavaScript and TypeScript, set 2 of both rows. JSDoc names
// come first with synonyms such as arg and return, and TSDoc names such as packageDocumentation
// and typeParam follow. Both inheritdoc and inheritDoc are present because the comparison respects
// case and the two tag systems spell the word differently.
constexpr char kJsdocTags[] =
    "abstract access alias async augments author borrows callback class classdesc constant constructs "
    "copyright default deprecated description enum event example exports external file fires function "
    "generator global hideconstructor ignore implements inheritdoc inner instance interface kind lends "
    "license listens member memberof mixes mixin module name namespace override package param private "
    "property protected public readonly requires returns see since static summary this throws todo "
    "tutorial type typedef variation version yields arg argument extends const defaultvalue desc emits "
    "exception fileoverview overview func method host linkcode linkplain link prop return virtual var "
    "yield alpha beta decorator eventProperty experimental internal label packageDocumentation "
    "privateRemarks remarks sealed typeParam inheritDoc satisfies template import overload nosideeffects "
    "constructor";

// TypeScript keywords: set 0 of the TypeScript row and set 1, embedded script, of Vue and Svelte.
// Those two rows take nothing from kTypescript1, so the basic type names string and number, which
// live there, are not among their script words. Words such as type, from and of are contextual and
// match by spelling alone.
constexpr char kTypeScriptKeywords[] =
    "break case catch class const continue debugger default delete do else export extends false finally "
    "for function if import in instanceof new null return super switch this throw true try typeof var "
    "void while with yield let static enum await implements package protected interface private public "
    "async of get set undefined abstract as asserts declare infer is keyof module namespace override "
    "readonly require satisfies type unique accessor from using";

// Set 1 of TypeScript: the JavaScript globals copied from kJavaScriptBuiltins, then the primitive
// type names from any to object, then utility types such as Partial and ReturnType and library
// interfaces. The primitives sit here and not in kTypeScriptKeywords so that they get the style of
// types.
constexpr char kTypescript1[] =
    "Array ArrayBuffer AsyncFunction Atomics BigInt BigInt64Array BigUint64Array Boolean DataView Date "
    "Error EvalError FinalizationRegistry Float32Array Float64Array Function Generator GeneratorFunction "
    "Int8Array Int16Array Int32Array Intl JSON Map Math Number Object Promise Proxy RangeError "
    "ReferenceError Reflect RegExp Set SharedArrayBuffer String Symbol SyntaxError TypeError URIError "
    "Uint8Array Uint8ClampedArray Uint16Array Uint32Array WeakMap WeakRef WeakSet AggregateError "
    "globalThis console AsyncGeneratorFunction any unknown never string number boolean bigint symbol "
    "object Partial Required Readonly Record Pick Omit Exclude Extract NonNullable Parameters "
    "ConstructorParameters ReturnType InstanceType ThisParameterType OmitThisParameter ThisType Awaited "
    "Uppercase Lowercase Capitalize Uncapitalize NoInfer ReadonlyArray PromiseLike ArrayLike Iterable "
    "Iterator IterableIterator AsyncIterable AsyncIterator PropertyKey PropertyDescriptor "
    "TemplateStringsArray CallableFunction";

// Objective-C words for set 0. It opens with the C keywords of kC0, repeated word for word, and
// continues with the directives (interface, protocol, synthesize), which stand here without their
// at sign, the ownership qualifiers and the property attributes. A new C keyword has to be added
// both there and here.
constexpr char kObjc0[] =
    "alignas alignof auto bool break case char const constexpr continue default do double else enum "
    "extern false float for goto if inline int long nullptr register restrict return short signed sizeof "
    "static static_assert struct switch thread_local true typedef typeof typeof_unqual union unsigned "
    "void volatile while _Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 "
    "_Decimal64 _Generic _Imaginary _Noreturn _Static_assert _Thread_local _Pragma asm __asm__ "
    "__attribute__ interface implementation protocol end private protected public package property "
    "synthesize dynamic selector encode class optional required autoreleasepool try catch finally throw "
    "synchronized import compatibility_alias available id self super nil Nil YES NO instancetype in out "
    "inout bycopy byref oneway __bridge __bridge_transfer __bridge_retained __block __weak __strong "
    "__unsafe_unretained __autoreleasing nonatomic atomic readonly readwrite strong weak assign copy "
    "retain getter setter nullable nonnull null_unspecified null_resettable _Nullable _Nonnull __kindof "
    "unsafe_unretained";

// Types for set 1 of Objective-C and Objective-C++: the C types of kC1, then runtime and
// Foundation names such as SEL, NSInteger and CGRect. In the Objective-C++ row wchar_t and the
// charN_t names stand also in kObjcpp0; the lexer asks set 0 first, so there they take the keyword
// style and the entries here have no effect.
constexpr char kObjc1[] =
    "size_t ssize_t ptrdiff_t intptr_t uintptr_t intmax_t uintmax_t max_align_t nullptr_t wchar_t wint_t "
    "wctype_t char8_t char16_t char32_t int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t "
    "uint64_t int_least8_t int_least16_t int_least32_t int_least64_t uint_least8_t uint_least16_t "
    "uint_least32_t uint_least64_t int_fast8_t int_fast16_t int_fast32_t int_fast64_t uint_fast8_t "
    "uint_fast16_t uint_fast32_t uint_fast64_t FILE fpos_t off_t time_t clock_t tm timespec div_t ldiv_t "
    "lldiv_t imaxdiv_t va_list jmp_buf sig_atomic_t mbstate_t errno_t rsize_t fenv_t fexcept_t float_t "
    "double_t atomic_int atomic_bool atomic_flag thrd_t mtx_t cnd_t tss_t once_flag memory_order complex "
    "imaginary lconv constraint_handler_t atomic_size_t BOOL SEL IMP Class Protocol NSInteger NSUInteger "
    "CGFloat CGPoint CGSize CGRect NSRange NSTimeInterval unichar dispatch_queue_t dispatch_block_t";

// Foundation classes for set 3 of both Objective-C rows. Mutable variants such as NSMutableArray
// are entries of their own, as a word is compared whole and NSArray does not cover them.
constexpr char kObjc3[] =
    "NSObject NSString NSMutableString NSArray NSMutableArray NSDictionary NSMutableDictionary NSSet "
    "NSMutableSet NSNumber NSData NSMutableData NSDate NSURL NSError NSException NSValue NSNull NSBundle "
    "NSFileManager NSNotification NSNotificationCenter NSUserDefaults NSThread NSTimer NSRunLoop "
    "NSOperation NSOperationQueue NSPredicate NSSortDescriptor NSIndexSet NSCoder NSAttributedString "
    "NSMutableAttributedString NSCharacterSet NSScanner NSFormatter NSDateFormatter NSNumberFormatter "
    "NSCalendar NSLocale NSTimeZone NSURLRequest NSURLSession NSProcessInfo NSAutoreleasePool "
    "NSEnumerator NSProxy";

// Set 0 of Objective-C++: a copy of kCpp0 up to reflexpr, then the Objective-C words C++ does not
// already have, then C spellings such as restrict, _Bool and __typeof__. class, private, try and
// catch are therefore found once, in the C++ part. When kCpp0 or the Objective-C half of kObjc0
// changes, this list needs the same edit.
constexpr char kObjcpp0[] =
    "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
    "char32_t class compl concept const consteval constexpr constinit const_cast continue co_await "
    "co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern "
    "false final float for friend goto if import inline int long module mutable namespace new noexcept "
    "not not_eq nullptr operator or or_eq override private protected public register reinterpret_cast "
    "requires return short signed sizeof static static_assert static_cast struct switch template this "
    "thread_local throw true try typedef typeid typename union unsigned using virtual void volatile "
    "wchar_t while xor xor_eq transaction_safe synchronized atomic_cancel reflexpr interface "
    "implementation protocol end package property synthesize dynamic selector encode optional required "
    "autoreleasepool finally compatibility_alias available id self super nil Nil YES NO instancetype in "
    "out inout bycopy byref oneway __bridge __bridge_transfer __bridge_retained __block __weak __strong "
    "__unsafe_unretained __autoreleasing nonatomic atomic readonly readwrite strong weak assign copy "
    "retain getter setter nullable nonnull null_unspecified null_resettable _Nullable _Nonnull __kindof "
    "unsafe_unretained restrict _Bool _Complex _Imaginary _Alignas _Alignof _Atomic _Generic _Noreturn "
    "_Static_assert _Thread_local typeof _Pragma typeof_unqual _BitInt _Decimal32 _Decimal64 _Decimal128 "
    "__asm__ __attribute__ __typeof__ __extension__";

// Go keywords for set 0, with the predeclared constants true, false, nil and iota at the end. The
// constants are ordinary identifiers to Go and can be shadowed, but are styled like keywords here.
constexpr char kGo0[] =
    "break case chan const continue default defer else fallthrough for func go goto if import interface "
    "map package range return select struct switch type var true false nil iota";

// Go's predeclared types for set 1, each size spelled out because int does not match int64. error
// and comparable are interfaces and any is an alias, yet they are used where types are and so
// share the style. The row has no documentation set.
constexpr char kGo1[] =
    "bool byte complex64 complex128 error float32 float64 int int8 int16 int32 int64 rune string uint "
    "uint8 uint16 uint32 uint64 uintptr any comparable";

// Swift words for set 0: declarations, statements and expressions first, then from async on mostly
// words that are keywords only in certain places, such as get, set, left-hand modifiers like lazy,
// and macro. self and Self are two entries because they mean different things and the lookup keeps
// case.
constexpr char kSwift0[] =
    "associatedtype class deinit enum extension fileprivate func import init inout internal let open "
    "operator private precedencegroup protocol public rethrows static struct subscript typealias var "
    "break case catch continue default defer do else fallthrough for guard if in repeat return throw "
    "switch where while as Any await false is nil self Self super throws true try async convenience "
    "didSet dynamic final get indirect infix lazy mutating nonmutating optional override postfix prefix "
    "required set some unowned weak willSet actor any consuming macro package nonisolated isolated";

// Types for set 1 of Swift: standard library types and protocols, with Data, URL and Date from
// Foundation at the end. Any is not here but in kSwift0, since it is a keyword of the language,
// while AnyObject and AnyClass are type names.
constexpr char kSwift1[] =
    "Int Int8 Int16 Int32 Int64 UInt UInt8 UInt16 UInt32 UInt64 Float Float16 Double Bool String "
    "Character Array Dictionary Set Optional Result Error Never Void AnyObject AnyClass Range "
    "ClosedRange Sequence Collection Equatable Hashable Comparable Codable Encodable Decodable "
    "Identifiable CustomStringConvertible Data URL Date";

// ActionScript keywords for set 0. void is kept here with the statements, while int and uint are
// in kActionscript1 with the class names. each stands alone so that "for each" is matched as two
// words; an entry cannot hold a space, as a space ends it.
constexpr char kActionscript0[] =
    "as break case catch class const continue default delete do dynamic each else extends false final "
    "finally for function get if implements import in include instanceof interface internal is namespace "
    "native new null override package private protected public return set static super switch this throw "
    "true try typeof use var void while with";

// Top-level ActionScript types for set 1. int and uint are lower case beside Number and String
// because the language spells them so, and the cpp lexer compares case exactly.
constexpr char kActionscript1[] =
    "Array Boolean Class Date Error Function int Number Object RegExp String uint XML XMLList Vector";

// Haxe keywords for set 0. The lower-case dynamic is the modifier for functions that can be
// rebound; the type Dynamic is a separate word in kHaxe1. Lower-casing either list would merge the
// two.
constexpr char kHaxe0[] =
    "abstract break case cast catch class continue default do dynamic else enum extends extern false "
    "final for function if implements import in inline interface macro new null operator overload "
    "override package private public return static switch this throw true try typedef untyped using var "
    "while is";

// Haxe basic types for set 1, with a few library classes such as StringBuf, Math and Std. Class
// and Enum here are types and differ from the keywords class and enum in kHaxe0 by their capital
// alone.
constexpr char kHaxe1[] =
    "Int Float Bool String Void Dynamic Array Map Null Class Enum Iterator Iterable Any UInt StringBuf "
    "Math Std";

// Words of a .proto file for set 0: statements, field labels, and the literals true, false, inf
// and nan. to and max are there for ranges such as "reserved 9 to max", and option and weak may
// also be field names, which are then styled as keywords.
constexpr char kProtobuf0[] =
    "syntax edition import weak public package option message enum service rpc returns stream oneof map "
    "reserved extensions extend to max repeated optional required group true false inf nan";

// The scalar field types of Protocol Buffers, for set 1. Encodings have different names and so
// need separate entries: int32, sint32, fixed32 and sfixed32 are four words for a 32-bit integer.
// Message and enum types are user-defined and stay plain identifiers.
constexpr char kProtobuf1[] =
    "double float int32 int64 uint32 uint64 sint32 sint64 fixed32 fixed64 sfixed32 sfixed64 bool string "
    "bytes";

// Solidity words for set 0 in one list: declarations, statements, visibility and mutability, then
// units such as gwei, ether and days, which follow a number as in "2 days". The tail from case to
// typeof holds words the language reserves without giving them a meaning in ordinary code.
constexpr char kSolidity0[] =
    "pragma solidity import as from contract interface library abstract is using for struct enum event "
    "error modifier function constructor fallback receive returns return if else while do break continue "
    "try catch revert require assert emit new delete public private internal external pure view payable "
    "constant immutable virtual override anonymous indexed memory storage calldata unchecked assembly "
    "let true false wei gwei ether seconds minutes hours days weeks this super selfdestruct type unicode "
    "hex case default final in inline match of sizeof static switch typeof";

// Solidity value types for set 1. Words are compared whole, so the sized types are written out in
// full: int and uint from 8 to 256 in steps of 8, which makes 32 widths each, and bytes1 to
// bytes32. The bare names int, uint and bytes are entries of their own and do not cover the sized
// ones.
constexpr char kSolidity1[] =
    "address bool string bytes int uint fixed ufixed int8 int16 int24 int32 int40 int48 int56 int64 "
    "int72 int80 int88 int96 int104 int112 int120 int128 int136 int144 int152 int160 int168 int176 "
    "int184 int192 int200 int208 int216 int224 int232 int240 int248 int256 uint8 uint16 uint24 uint32 "
    "uint40 uint48 uint56 uint64 uint72 uint80 uint88 uint96 uint104 uint112 uint120 uint128 uint136 "
    "uint144 uint152 uint160 uint168 uint176 uint184 uint192 uint200 uint208 uint216 uint224 uint232 "
    "uint240 uint248 uint256 bytes1 bytes2 bytes3 bytes4 bytes5 bytes6 bytes7 bytes8 bytes9 bytes10 "
    "bytes11 bytes12 bytes13 bytes14 bytes15 bytes16 bytes17 bytes18 bytes19 bytes20 bytes21 bytes22 "
    "bytes23 bytes24 bytes25 bytes26 bytes27 bytes28 bytes29 bytes30 bytes31 bytes32";

// NatSpec tags for set 2 of Solidity, without their at sign. custom is the fixed part of tags such
// as @custom:name, where the author chooses what follows the colon.
constexpr char kSolidity2[] =
    "title author notice dev param return inheritdoc custom";

// GLSL qualifiers and control words for set 0. attribute and varying belong to older shaders and
// in, out and layout to newer ones; one list serves both, so a shader is coloured the same
// whatever version it declares. Types are in kGlslTypes and built-in variables in kGlsl3.
constexpr char kGlsl0[] =
    "attribute const uniform varying buffer shared coherent volatile restrict readonly writeonly layout "
    "centroid flat smooth noperspective patch sample break continue do for while switch case default if "
    "else subroutine in out inout invariant precise discard return lowp mediump highp precision struct "
    "true false";

// GLSL types for set 1. The sampler, image and texture families appear up to three times, plain
// for floats and with i or u in front for signed and unsigned integers: sampler2D, isampler2D,
// usampler2D. Square matrices have two spellings, mat2 and mat2x2, and both are listed since
// neither matches the other.
constexpr char kGlslTypes[] =
    "void bool int uint float double vec2 vec3 vec4 dvec2 dvec3 dvec4 bvec2 bvec3 bvec4 ivec2 ivec3 "
    "ivec4 uvec2 uvec3 uvec4 mat2 mat3 mat4 mat2x2 mat2x3 mat2x4 mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 "
    "mat4x4 dmat2 dmat3 dmat4 dmat2x2 dmat2x3 dmat2x4 dmat3x2 dmat3x3 dmat3x4 dmat4x2 dmat4x3 dmat4x4 "
    "sampler1D sampler2D sampler3D samplerCube sampler2DRect sampler1DArray sampler2DArray "
    "samplerCubeArray samplerBuffer sampler2DMS sampler2DMSArray isampler1D isampler2D isampler3D "
    "isamplerCube isampler2DRect isampler1DArray isampler2DArray isamplerCubeArray isamplerBuffer "
    "isampler2DMS isampler2DMSArray usampler1D usampler2D usampler3D usamplerCube usampler2DRect "
    "usampler1DArray usampler2DArray usamplerCubeArray usamplerBuffer usampler2DMS usampler2DMSArray "
    "sampler1DShadow sampler2DShadow samplerCubeShadow sampler2DRectShadow sampler1DArrayShadow "
    "sampler2DArrayShadow samplerCubeArrayShadow image1D image2D image3D imageCube image2DRect "
    "image1DArray image2DArray imageCubeArray imageBuffer image2DMS image2DMSArray iimage1D iimage2D "
    "iimage3D iimageCube iimage2DRect iimage1DArray iimage2DArray iimageCubeArray iimageBuffer "
    "iimage2DMS iimage2DMSArray uimage1D uimage2D uimage3D uimageCube uimage2DRect uimage1DArray "
    "uimage2DArray uimageCubeArray uimageBuffer uimage2DMS uimage2DMSArray texture1D texture2D texture3D "
    "textureCube texture2DRect texture1DArray texture2DArray textureCubeArray textureBuffer texture2DMS "
    "texture2DMSArray itexture1D itexture2D itexture3D itextureCube itexture2DRect itexture1DArray "
    "itexture2DArray itextureCubeArray itextureBuffer itexture2DMS itexture2DMSArray utexture1D "
    "utexture2D utexture3D utextureCube utexture2DRect utexture1DArray utexture2DArray utextureCubeArray "
    "utextureBuffer utexture2DMS utexture2DMSArray sampler samplerShadow atomic_uint subpassInput "
    "subpassInputMS isubpassInput usubpassInput accelerationStructureEXT";

// Variables that GLSL provides by itself, set 3. They keep their gl_ prefix and mixed case, as
// they appear in code. gl_VertexID and gl_VertexIndex stand for the same idea under different
// interfaces, so both are present. The row leaves set 2, documentation tags, empty.
constexpr char kGlsl3[] =
    "gl_Position gl_PointSize gl_ClipDistance gl_CullDistance gl_VertexID gl_InstanceID gl_VertexIndex "
    "gl_InstanceIndex gl_DrawID gl_BaseVertex gl_BaseInstance gl_PrimitiveID gl_InvocationID gl_Layer "
    "gl_ViewportIndex gl_TessLevelOuter gl_TessLevelInner gl_TessCoord gl_PatchVerticesIn gl_FragCoord "
    "gl_FrontFacing gl_PointCoord gl_SampleID gl_SamplePosition gl_SampleMask gl_SampleMaskIn "
    "gl_FragDepth gl_HelperInvocation gl_NumWorkGroups gl_WorkGroupSize gl_WorkGroupID "
    "gl_LocalInvocationID gl_GlobalInvocationID gl_LocalInvocationIndex gl_in gl_out gl_PerVertex "
    "gl_FragColor gl_FragData";

// HLSL keywords for set 0, from control flow to storage and interpolation modifiers such as
// groupshared and nointerpolation. technique10, technique11 and the plain technique are separate
// entries, as a number at the end makes another word. The Unity-style and effect file extensions
// of the row share this list.
constexpr char kHlsl0[] =
    "break case cbuffer centroid class const continue default discard do else export extern false for "
    "groupshared if in inline inout interface linear namespace nointerpolation noperspective out "
    "packoffset precise register return row_major column_major sample shared snorm static struct switch "
    "tbuffer technique technique10 technique11 true typedef uniform unorm volatile while pass compile "
    "sampler_state globallycoherent";

// HLSL types for set 1. Nine base types, bool to min16uint, come as a full grid: the scalar,
// vectors of 2 to 4, and matrices from 1x1 to 4x4, so 1 + 3 + 16 = 20 words each, because float4x4
// is not matched by float. min12int has vectors alone. Resource types such as Texture2D and
// RWBuffer follow.
constexpr char kHlslTypes[] =
    "bool bool2 bool3 bool4 bool1x1 bool1x2 bool1x3 bool1x4 bool2x1 bool2x2 bool2x3 bool2x4 bool3x1 "
    "bool3x2 bool3x3 bool3x4 bool4x1 bool4x2 bool4x3 bool4x4 int int2 int3 int4 int1x1 int1x2 int1x3 "
    "int1x4 int2x1 int2x2 int2x3 int2x4 int3x1 int3x2 int3x3 int3x4 int4x1 int4x2 int4x3 int4x4 uint "
    "uint2 uint3 uint4 uint1x1 uint1x2 uint1x3 uint1x4 uint2x1 uint2x2 uint2x3 uint2x4 uint3x1 uint3x2 "
    "uint3x3 uint3x4 uint4x1 uint4x2 uint4x3 uint4x4 half half2 half3 half4 half1x1 half1x2 half1x3 "
    "half1x4 half2x1 half2x2 half2x3 half2x4 half3x1 half3x2 half3x3 half3x4 half4x1 half4x2 half4x3 "
    "half4x4 float float2 float3 float4 float1x1 float1x2 float1x3 float1x4 float2x1 float2x2 float2x3 "
    "float2x4 float3x1 float3x2 float3x3 float3x4 float4x1 float4x2 float4x3 float4x4 double double2 "
    "double3 double4 double1x1 double1x2 double1x3 double1x4 double2x1 double2x2 double2x3 double2x4 "
    "double3x1 double3x2 double3x3 double3x4 double4x1 double4x2 double4x3 double4x4 min16float "
    "min16float2 min16float3 min16float4 min16float1x1 min16float1x2 min16float1x3 min16float1x4 "
    "min16float2x1 min16float2x2 min16float2x3 min16float2x4 min16float3x1 min16float3x2 min16float3x3 "
    "min16float3x4 min16float4x1 min16float4x2 min16float4x3 min16float4x4 min16int min16int2 min16int3 "
    "min16int4 min16int1x1 min16int1x2 min16int1x3 min16int1x4 min16int2x1 min16int2x2 min16int2x3 "
    "min16int2x4 min16int3x1 min16int3x2 min16int3x3 min16int3x4 min16int4x1 min16int4x2 min16int4x3 "
    "min16int4x4 min16uint min16uint2 min16uint3 min16uint4 min16uint1x1 min16uint1x2 min16uint1x3 "
    "min16uint1x4 min16uint2x1 min16uint2x2 min16uint2x3 min16uint2x4 min16uint3x1 min16uint3x2 "
    "min16uint3x3 min16uint3x4 min16uint4x1 min16uint4x2 min16uint4x3 min16uint4x4 Texture1D "
    "Texture1DArray Texture2D Texture2DArray Texture2DMS Texture2DMSArray Texture3D TextureCube "
    "TextureCubeArray Buffer ByteAddressBuffer RWByteAddressBuffer StructuredBuffer RWStructuredBuffer "
    "AppendStructuredBuffer ConsumeStructuredBuffer RWBuffer RWTexture1D RWTexture1DArray RWTexture2D "
    "RWTexture2DArray RWTexture3D SamplerState SamplerComparisonState sampler sampler1D sampler2D "
    "sampler3D samplerCUBE texture vector matrix string void dword InputPatch OutputPatch PointStream "
    "LineStream TriangleStream RaytracingAccelerationStructure RayDesc "
    "BuiltInTriangleIntersectionAttributes ConstantBuffer FeedbackTexture2D RasterizerOrderedTexture2D "
    "RasterizerOrderedBuffer RasterizerOrderedByteAddressBuffer min12int min12int2 min12int3 min12int4 "
    "uint64_t int64_t float16_t uint16_t int16_t";

// HLSL semantics for set 3, the names that follow a colon on shader inputs and outputs. SV_Target
// stands beside SV_Target0 to SV_Target7 because a digit makes a different word. The upper-case
// names at the end, POSITION to BLENDWEIGHT, are the older semantics without the SV_ prefix.
constexpr char kHlsl3[] =
    "SV_Position SV_Target SV_Target0 SV_Target1 SV_Target2 SV_Target3 SV_Target4 SV_Target5 SV_Target6 "
    "SV_Target7 SV_Depth SV_VertexID SV_InstanceID SV_PrimitiveID SV_IsFrontFace SV_DispatchThreadID "
    "SV_GroupID SV_GroupThreadID SV_GroupIndex SV_SampleIndex SV_Coverage SV_ClipDistance "
    "SV_CullDistance SV_RenderTargetArrayIndex SV_ViewportArrayIndex SV_OutputControlPointID "
    "SV_DomainLocation SV_TessFactor SV_InsideTessFactor SV_GSInstanceID SV_StencilRef "
    "SV_DepthGreaterEqual SV_DepthLessEqual SV_ViewID SV_Barycentrics SV_ShadingRate POSITION NORMAL "
    "TEXCOORD COLOR TANGENT BINORMAL BLENDINDICES BLENDWEIGHT";

// Set 0 of CUDA: the C++ keywords of kCpp0 up to reflexpr, then the specifiers that place code and
// data, such as __global__, __device__ and __shared__. The copied part does not follow changes to
// kCpp0 by itself.
constexpr char kCuda0[] =
    "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
    "char32_t class compl concept const consteval constexpr constinit const_cast continue co_await "
    "co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern "
    "false final float for friend goto if import inline int long module mutable namespace new noexcept "
    "not not_eq nullptr operator or or_eq override private protected public register reinterpret_cast "
    "requires return short signed sizeof static static_assert static_cast struct switch template this "
    "thread_local throw true try typedef typeid typename union unsigned using virtual void volatile "
    "wchar_t while xor xor_eq transaction_safe synchronized atomic_cancel reflexpr __global__ __device__ "
    "__host__ __shared__ __constant__ __managed__ __restrict__ __noinline__ __forceinline__ "
    "__launch_bounds__";

// Set 1 of CUDA: the library types of kCpp1, then the built-in vector types. A vector name carries
// its length, so each base type gives four entries, float1 to float4. dim3 and the handle types
// such as cudaStream_t close the list.
constexpr char kCuda1[] =
    "size_t ssize_t ptrdiff_t intptr_t uintptr_t intmax_t uintmax_t max_align_t nullptr_t byte int8_t "
    "int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t string wstring u8string u16string "
    "u32string string_view wstring_view vector array deque list forward_list map multimap set multiset "
    "unordered_map unordered_set unordered_multimap unordered_multiset stack queue priority_queue pair "
    "tuple optional variant any function shared_ptr unique_ptr weak_ptr span bitset complex valarray "
    "atomic mutex thread jthread future promise initializer_list ostream istream iostream stringstream "
    "fstream regex expected char1 char2 char3 char4 uchar1 uchar2 uchar3 uchar4 short1 short2 short3 "
    "short4 ushort1 ushort2 ushort3 ushort4 int1 int2 int3 int4 uint1 uint2 uint3 uint4 long1 long2 "
    "long3 long4 ulong1 ulong2 ulong3 ulong4 longlong1 longlong2 longlong3 longlong4 ulonglong1 "
    "ulonglong2 ulonglong3 ulonglong4 float1 float2 float3 float4 double1 double2 double3 double4 dim3 "
    "__half __half2 __nv_bfloat16 cudaError_t cudaStream_t cudaEvent_t cudaDeviceProp texture";

constexpr char kCuda3[] =
    "threadIdx blockIdx blockDim gridDim warpSize";

// Set 0 of Arduino: the C++ keywords of kCpp0, then a few names special to sketches. setup and
// loop are the two functions a sketch defines, and they take the keyword style wherever they are
// written. DEC and HEX are the number bases given to print.
constexpr char kArduino0[] =
    "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
    "char32_t class compl concept const consteval constexpr constinit const_cast continue co_await "
    "co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern "
    "false final float for friend goto if import inline int long module mutable namespace new noexcept "
    "not not_eq nullptr operator or or_eq override private protected public register reinterpret_cast "
    "requires return short signed sizeof static static_assert static_cast struct switch template this "
    "thread_local throw true try typedef typeid typename union unsigned using virtual void volatile "
    "wchar_t while xor xor_eq transaction_safe synchronized atomic_cancel reflexpr setup loop PROGMEM "
    "ISR DEC HEX";

// Set 1 of Arduino: the types of kCpp1, then boolean, word, String and Stream. The list ends up
// with both string, from the standard library, and String, the Arduino class; they differ by case
// alone and both are needed.
constexpr char kArduino1[] =
    "size_t ssize_t ptrdiff_t intptr_t uintptr_t intmax_t uintmax_t max_align_t nullptr_t byte int8_t "
    "int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t string wstring u8string u16string "
    "u32string string_view wstring_view vector array deque list forward_list map multimap set multiset "
    "unordered_map unordered_set unordered_multimap unordered_multiset stack queue priority_queue pair "
    "tuple optional variant any function shared_ptr unique_ptr weak_ptr span bitset complex valarray "
    "atomic mutex thread jthread future promise initializer_list ostream istream iostream stringstream "
    "fstream regex expected boolean word String Stream";

// Constants and ready-made objects of the Arduino core for set 3: pin levels and modes, serial
// ports, buses and the analogue pins A0 to A5. A board with more pins or ports has names, such as
// A6, that are not in this list and stay plain.
constexpr char kArduino3[] =
    "HIGH LOW INPUT OUTPUT INPUT_PULLUP LED_BUILTIN Serial Serial1 Wire SPI A0 A1 A2 A3 A4 A5";

// Element and attribute names in one list, set 0 of the HTML, PHP, ASP, ASP.NET and JSP rows; the
// hypertext lexer asks the same set for both, so a name such as style or data serves twice. Names
// are lower case since the lexer lowers a tag before the lookup. Vue and Svelte leave the set
// empty, and with no list the lexer takes any tag or attribute as known.
constexpr char kHtmlWords[] =
    "a abbr address area article aside audio b base bdi bdo blockquote body br button canvas caption "
    "cite code col colgroup data datalist dd del details dfn dialog div dl dt em embed fieldset "
    "figcaption figure footer form h1 h2 h3 h4 h5 h6 head header hgroup hr html i iframe img input ins "
    "kbd label legend li link main map mark menu meta meter nav noscript object ol optgroup option "
    "output p param picture pre progress q rp rt ruby s samp script search section select slot small "
    "source span strong style sub summary sup table tbody td template textarea tfoot th thead time title "
    "tr track u ul var video wbr acronym applet basefont bgsound big blink center dir font frame "
    "frameset isindex keygen listing marquee menuitem multicol nextid nobr noembed noframes plaintext rb "
    "rtc spacer strike tt xmp image svg math accept accept-charset accesskey action align alink allow "
    "allowfullscreen alt archive async autocapitalize autocomplete autofocus autoplay axis background "
    "bgcolor border bordercolor cellpadding cellspacing char charoff charset checked class classid clear "
    "codebase codetype color cols colspan compact content contenteditable controls coords crossorigin "
    "datetime declare decoding default defer dirname disabled download draggable enctype enterkeyhint "
    "face for formaction formenctype formmethod formnovalidate formtarget frameborder headers height "
    "hidden high href hreflang hspace http-equiv id inert inputmode integrity is ismap itemid itemprop "
    "itemref itemscope itemtype kind lang language leftmargin loading longdesc loop low marginheight "
    "marginwidth max maxlength media method min minlength multiple muted name nohref noresize noshade "
    "novalidate nowrap open optimum pattern ping placeholder playsinline popover popovertarget "
    "popovertargetaction poster preload profile prompt readonly referrerpolicy rel required rev reversed "
    "role rows rowspan rules sandbox scheme scope scrolling selected shape size sizes spellcheck src "
    "srcdoc srclang srcset standby start step tabindex target text topmargin translate type usemap "
    "valign value valuetype version vlink vspace width wrap xmlns xml:lang fetchpriority blocking "
    "shadowrootmode shadowrootdelegatesfocus shadowrootclonable nonce as capture onabort onafterprint "
    "onanimationend onanimationiteration onanimationstart onauxclick onbeforeinput onbeforeprint "
    "onbeforeunload onbeforetoggle onblur oncancel oncanplay oncanplaythrough onchange onclick onclose "
    "oncontextlost oncontextmenu oncontextrestored oncopy oncuechange oncut ondblclick ondrag ondragend "
    "ondragenter ondragleave ondragover ondragstart ondrop ondurationchange onemptied onended onerror "
    "onfocus onfocusin onfocusout onformdata onhashchange oninput oninvalid onkeydown onkeypress onkeyup "
    "onlanguagechange onload onloadeddata onloadedmetadata onloadstart onmessage onmessageerror "
    "onmousedown onmouseenter onmouseleave onmousemove onmouseout onmouseover onmouseup onoffline "
    "ononline onpagehide onpageshow onpaste onpause onplay onplaying onpointercancel onpointerdown "
    "onpointerenter onpointerleave onpointermove onpointerout onpointerover onpointerup onpopstate "
    "onprogress onratechange onrejectionhandled onreset onresize onscroll onscrollend "
    "onsecuritypolicyviolation onseeked onseeking onselect onselectionchange onselectstart onslotchange "
    "onstalled onstorage onsubmit onsuspend ontimeupdate ontoggle ontouchcancel ontouchend ontouchmove "
    "ontouchstart ontransitionend onunhandledrejection onunload onvolumechange onwaiting onwheel "
    "aria-activedescendant aria-atomic aria-autocomplete aria-busy aria-checked aria-colcount "
    "aria-colindex aria-colspan aria-controls aria-current aria-describedby aria-description "
    "aria-details aria-disabled aria-errormessage aria-expanded aria-flowto aria-haspopup aria-hidden "
    "aria-invalid aria-keyshortcuts aria-label aria-labelledby aria-level aria-live aria-modal "
    "aria-multiline aria-multiselectable aria-orientation aria-owns aria-placeholder aria-posinset "
    "aria-pressed aria-readonly aria-relevant aria-required aria-roledescription aria-rowcount "
    "aria-rowindex aria-rowspan aria-selected aria-setsize aria-sort aria-valuemax aria-valuemin "
    "aria-valuenow aria-valuetext portal fencedframe selectedcontent layer ilayer nolayer shadow "
    "manifest nomodule event attributionsrc browsingtopics credentialless csp disablepictureinpicture "
    "disableremoteplayback exportparts part imagesizes imagesrcset autocorrect virtualkeyboardpolicy "
    "writingsuggestions closedby command commandfor hidefocus unselectable datafld dataformatas "
    "datapagesize datasrc mayscript truespeed bottommargin rightmargin scrollamount scrolldelay behavior "
    "direction urn methods pluginspage pluginurl allowtransparency seamless scoped contextmenu dropzone "
    "xmlns:xlink xml:space xml:base onbeforematch oncommand onpointerrawupdate onscrollsnapchange "
    "onscrollsnapchanging onbeforecopy onbeforecut onbeforepaste onmousewheel onsearch "
    "ontransitioncancel ontransitionrun ontransitionstart ongotpointercapture onlostpointercapture "
    "onanimationcancel onreadystatechange onvisibilitychange onfullscreenchange onfullscreenerror";

// VBScript statements and operators, set 0 of the VBScript row and set 2, embedded VBScript, of
// the hypertext rows. The language ignores case, and the words are stored in lower case to match a
// lowered lookup: "Dim" in a script is asked for as dim. An entry with a capital would never
// match.
constexpr char kVbScriptKeywords[] =
    "and as byref byval call case class const dim do each else elseif empty end eqv erase error exit "
    "explicit false for function get goto if imp in is let loop mod next new not nothing null on option "
    "or preserve private property public randomize redim rem resume select set step stop sub then to "
    "true until wend while with xor default me execute executeglobal";

// Python keywords, set 0 of the Python row and set 3 of the hypertext rows, where Python can be
// embedded. False, None and True keep their capital, as case counts in Python. match and case are
// soft keywords that may also be plain names; type, another soft one, is in kPython1 with the
// built-ins.
constexpr char kPythonKeywords[] =
    "False None True and as assert async await break class continue def del elif else except finally for "
    "from global if import in is lambda nonlocal not or pass raise return try while with yield match "
    "case";

// PHP words for set 4 of the hypertext rows. Keywords in PHP ignore case and the lexer lowers a
// word before it looks it up, which is why even the magic constants are in lower case: __CLASS__
// in a source is found as __class__. Type names such as int, iterable and mixed are part of the
// same list because there is no second PHP set.
constexpr char kPhpKeywords[] =
    "__halt_compiler abstract and array as break callable case catch class clone const continue declare "
    "default die do echo else elseif empty enddeclare endfor endforeach endif endswitch endwhile enum "
    "eval exit extends final finally fn for foreach function global goto if implements include "
    "include_once instanceof insteadof interface isset list match namespace new or print private "
    "protected public readonly require require_once return static switch throw trait try unset use var "
    "while xor yield __class__ __dir__ __file__ __function__ __line__ __method__ __namespace__ __trait__ "
    "__property__ true false null self parent bool int float string iterable object mixed void never "
    "from";

// Declaration words of a DTD, set 5 of the hypertext rows and of XML. They are upper case, as XML
// requires, and without the leading "<!": in "<!DOCTYPE html>" the entry is DOCTYPE. XML fills two
// sets, this one and the script words in set 1.
constexpr char kSgmlWords[] =
    "ATTLIST DOCTYPE ELEMENT ENTITY NOTATION SYSTEM";

// The oldest CSS properties, for set 0. The css lexer keeps properties in three sets by CSS level
// (0, 2 and 3) and gives each its own style, so a property belongs in just one of them. CSS, SCSS
// and Less share the eight CSS lists; the two dialects differ from plain CSS by their properties
// string and their line comment.
constexpr char kCss0[] =
    "background background-attachment background-color background-image background-position "
    "background-repeat border border-bottom border-bottom-width border-color border-left "
    "border-left-width border-right border-right-width border-style border-top border-top-width "
    "border-width clear color display float font font-family font-size font-style font-variant "
    "font-weight height letter-spacing line-height list-style list-style-image list-style-position "
    "list-style-type margin margin-bottom margin-left margin-right margin-top padding padding-bottom "
    "padding-left padding-right padding-top text-align text-decoration text-indent text-transform "
    "vertical-align white-space width word-spacing";

// Pseudo-classes for set 1, stored without the colon. Functional ones are listed by name alone,
// since the parenthesis ends the word: ":nth-child(2n)" is asked for as nth-child.
// Pseudo-elements, which follow two colons, are in kCss4.
constexpr char kCss1[] =
    "active any-link autofill blank checked current default defined dir disabled empty enabled first "
    "first-child first-of-type focus focus-visible focus-within fullscreen future has host host-context "
    "hover in-range indeterminate invalid is lang last-child last-of-type left link local-link modal not "
    "nth-child nth-col nth-last-child nth-last-col nth-last-of-type nth-of-type only-child only-of-type "
    "open optional out-of-range past paused picture-in-picture placeholder-shown playing popover-open "
    "read-only read-write required right root scope state target target-within user-invalid user-valid "
    "valid visited where buffering muted seeking stalled volume-locked target-current has-slotted "
    "active-view-transition active-view-transition-type";

// Properties that came with the second CSS level, for set 2: positioning, tables, generated
// content, minimum and maximum sizes and paged output. Single sides are entered one by one, as
// border-top-color is a word of its own next to the border-color of kCss0.
constexpr char kCss2[] =
    "border-bottom-color border-bottom-style border-collapse border-left-color border-left-style "
    "border-right-color border-right-style border-spacing border-top-color border-top-style bottom "
    "caption-side clip content counter-increment counter-reset cursor direction empty-cells left "
    "max-height max-width min-height min-width outline outline-color outline-style outline-width "
    "overflow position quotes right table-layout top unicode-bidi visibility z-index page-break-after "
    "page-break-before page-break-inside orphans widows";

// Later CSS properties for set 3, from flexbox and grid to scroll snapping and view transitions.
// SVG presentation properties are mixed in, which explains one- and two-letter entries such as d,
// r, x, cx and ry. The speech properties close the list. New standard properties belong here,
// while vendor-prefixed ones go to kCss5.
constexpr char kCss3Properties[] =
    "accent-color align-content align-items align-self alignment-baseline all anchor-name anchor-scope "
    "animation animation-composition animation-delay animation-direction animation-duration "
    "animation-fill-mode animation-iteration-count animation-name animation-play-state animation-range "
    "animation-range-end animation-range-start animation-timeline animation-timing-function appearance "
    "aspect-ratio backdrop-filter backface-visibility background-blend-mode background-clip "
    "background-origin background-position-x background-position-y background-size baseline-shift "
    "baseline-source block-size border-block border-block-color border-block-end border-block-end-color "
    "border-block-end-style border-block-end-width border-block-start border-block-start-color "
    "border-block-start-style border-block-start-width border-block-style border-block-width "
    "border-bottom-left-radius border-bottom-right-radius border-end-end-radius border-end-start-radius "
    "border-image border-image-outset border-image-repeat border-image-slice border-image-source "
    "border-image-width border-inline border-inline-color border-inline-end border-inline-end-color "
    "border-inline-end-style border-inline-end-width border-inline-start border-inline-start-color "
    "border-inline-start-style border-inline-start-width border-inline-style border-inline-width "
    "border-radius border-start-end-radius border-start-start-radius border-top-left-radius "
    "border-top-right-radius box-decoration-break box-shadow box-sizing break-after break-before "
    "break-inside caret caret-color caret-shape clip-path clip-rule color-adjust color-interpolation "
    "color-interpolation-filters color-scheme column-count column-fill column-gap column-rule "
    "column-rule-color column-rule-style column-rule-width column-span column-width columns contain "
    "contain-intrinsic-block-size contain-intrinsic-height contain-intrinsic-inline-size "
    "contain-intrinsic-size contain-intrinsic-width container container-name container-type "
    "content-visibility counter-set cx cy d dominant-baseline field-sizing fill fill-opacity fill-rule "
    "filter flex flex-basis flex-direction flex-flow flex-grow flex-shrink flex-wrap flood-color "
    "flood-opacity font-feature-settings font-kerning font-language-override font-optical-sizing "
    "font-palette font-size-adjust font-stretch font-synthesis font-synthesis-position "
    "font-synthesis-small-caps font-synthesis-style font-synthesis-weight font-variant-alternates "
    "font-variant-caps font-variant-east-asian font-variant-emoji font-variant-ligatures "
    "font-variant-numeric font-variant-position font-variation-settings font-width forced-color-adjust "
    "gap grid grid-area grid-auto-columns grid-auto-flow grid-auto-rows grid-column grid-column-end "
    "grid-column-gap grid-column-start grid-gap grid-row grid-row-end grid-row-gap grid-row-start "
    "grid-template grid-template-areas grid-template-columns grid-template-rows hanging-punctuation "
    "hyphenate-character hyphenate-limit-chars hyphens image-orientation image-rendering "
    "image-resolution initial-letter inline-size inset inset-block inset-block-end inset-block-start "
    "inset-inline inset-inline-end inset-inline-start interpolate-size isolation justify-content "
    "justify-items justify-self lighting-color line-break line-clamp line-height-step margin-block "
    "margin-block-end margin-block-start margin-inline margin-inline-end margin-inline-start margin-trim "
    "marker-end marker-mid marker-start mask mask-border mask-border-mode mask-border-outset "
    "mask-border-repeat mask-border-slice mask-border-source mask-border-width mask-clip mask-composite "
    "mask-image mask-mode mask-origin mask-position mask-repeat mask-size mask-type math-depth "
    "math-shift math-style max-block-size max-inline-size min-block-size min-inline-size mix-blend-mode "
    "object-fit object-position object-view-box offset offset-anchor offset-distance offset-path "
    "offset-position offset-rotate opacity order outline-offset overflow-anchor overflow-block "
    "overflow-clip-margin overflow-inline overflow-wrap overflow-x overflow-y overlay "
    "overscroll-behavior overscroll-behavior-block overscroll-behavior-inline overscroll-behavior-x "
    "overscroll-behavior-y padding-block padding-block-end padding-block-start padding-inline "
    "padding-inline-end padding-inline-start page paint-order perspective perspective-origin "
    "place-content place-items place-self pointer-events position-anchor position-area position-try "
    "position-try-fallbacks position-try-order position-visibility print-color-adjust r resize rotate "
    "row-gap ruby-align ruby-overhang ruby-position rx ry scale scroll-behavior scroll-margin "
    "scroll-margin-block scroll-margin-block-end scroll-margin-block-start scroll-margin-bottom "
    "scroll-margin-inline scroll-margin-inline-end scroll-margin-inline-start scroll-margin-left "
    "scroll-margin-right scroll-margin-top scroll-padding scroll-padding-block scroll-padding-block-end "
    "scroll-padding-block-start scroll-padding-bottom scroll-padding-inline scroll-padding-inline-end "
    "scroll-padding-inline-start scroll-padding-left scroll-padding-right scroll-padding-top "
    "scroll-snap-align scroll-snap-stop scroll-snap-type scroll-timeline scroll-timeline-axis "
    "scroll-timeline-name scrollbar-color scrollbar-gutter scrollbar-width shape-image-threshold "
    "shape-margin shape-outside shape-rendering speak speak-as stop-color stop-opacity stroke "
    "stroke-dasharray stroke-dashoffset stroke-linecap stroke-linejoin stroke-miterlimit stroke-opacity "
    "stroke-width tab-size text-align-last text-anchor text-autospace text-box text-box-edge "
    "text-box-trim text-combine-upright text-decoration-color text-decoration-line text-decoration-skip "
    "text-decoration-skip-ink text-decoration-style text-decoration-thickness text-emphasis "
    "text-emphasis-color text-emphasis-position text-emphasis-style text-justify text-orientation "
    "text-overflow text-rendering text-shadow text-size-adjust text-spacing-trim text-underline-offset "
    "text-underline-position text-wrap text-wrap-mode text-wrap-style timeline-scope touch-action "
    "transform transform-box transform-origin transform-style transition transition-behavior "
    "transition-delay transition-duration transition-property transition-timing-function translate "
    "unicode-range user-select vector-effect view-timeline view-timeline-axis view-timeline-inset "
    "view-timeline-name view-transition-class view-transition-name will-change word-break word-wrap "
    "writing-mode x y zoom rest rest-after rest-before voice-balance voice-duration voice-family "
    "voice-pitch voice-range voice-rate voice-stress voice-volume cue-after cue-before pause pause-after "
    "pause-before";

// Pseudo-elements for set 4, without their two colons. Functional ones appear by name, such as
// part, slotted and highlight. first-line and first-letter may also be written with a single colon
// in CSS; they are listed once, here and not among the pseudo-classes.
constexpr char kCss4[] =
    "after backdrop before cue cue-region file-selector-button first-letter first-line grammar-error "
    "highlight marker part placeholder selection slotted spelling-error target-text view-transition "
    "view-transition-group view-transition-image-pair view-transition-new view-transition-old "
    "details-content checkmark picker-icon scroll-marker scroll-marker-group column picker scroll-button";

// Vendor-prefixed properties for set 5. The leading hyphen is part of the word, so -webkit-mask is
// an entry while mask is found in kCss3Properties. The groups run by prefix: -webkit-, then -moz-,
// then -ms-. Prefixed selectors are kept out and stand in kCss6 and kCss7.
constexpr char kCss5[] =
    "-webkit-animation -webkit-appearance -webkit-backface-visibility -webkit-background-clip "
    "-webkit-background-size -webkit-border-radius -webkit-box-align -webkit-box-direction "
    "-webkit-box-flex -webkit-box-orient -webkit-box-pack -webkit-box-reflect -webkit-box-shadow "
    "-webkit-box-sizing -webkit-column-count -webkit-column-gap -webkit-filter -webkit-flex "
    "-webkit-font-smoothing -webkit-hyphens -webkit-line-clamp -webkit-mask -webkit-mask-image "
    "-webkit-mask-size -webkit-overflow-scrolling -webkit-perspective -webkit-print-color-adjust "
    "-webkit-tap-highlight-color -webkit-text-fill-color -webkit-text-size-adjust -webkit-text-stroke "
    "-webkit-text-stroke-color -webkit-text-stroke-width -webkit-touch-callout -webkit-transform "
    "-webkit-transform-origin -webkit-transform-style -webkit-transition -webkit-user-drag "
    "-webkit-user-modify -webkit-user-select -webkit-writing-mode -webkit-animation-delay "
    "-webkit-animation-duration -webkit-animation-name -webkit-border-image -webkit-clip-path "
    "-webkit-backdrop-filter -webkit-margin-before -webkit-margin-after -webkit-padding-start "
    "-webkit-locale -moz-animation -moz-appearance -moz-background-clip -moz-binding -moz-border-radius "
    "-moz-box-align -moz-box-flex -moz-box-orient -moz-box-pack -moz-box-shadow -moz-box-sizing "
    "-moz-column-count -moz-column-gap -moz-float-edge -moz-font-feature-settings -moz-hyphens "
    "-moz-image-region -moz-orient -moz-osx-font-smoothing -moz-outline-radius -moz-padding-start "
    "-moz-margin-start -moz-tab-size -moz-text-size-adjust -moz-transform -moz-transition "
    "-moz-user-focus -moz-user-input -moz-user-modify -moz-user-select -moz-window-dragging "
    "-moz-force-broken-image-icon -ms-accelerator -ms-content-zooming -ms-filter -ms-flex -ms-flex-align "
    "-ms-flex-direction -ms-grid -ms-grid-column -ms-grid-columns -ms-grid-row -ms-grid-rows "
    "-ms-high-contrast-adjust -ms-hyphens -ms-ime-align -ms-interpolation-mode -ms-overflow-style "
    "-ms-scroll-chaining -ms-scrollbar-face-color -ms-text-autospace -ms-touch-action -ms-transform "
    "-ms-user-select -ms-word-break -ms-zoom";

// Vendor-prefixed pseudo-classes for set 6, the names after a single colon. -moz-placeholder is
// here and in kCss7 as well, because it has been written with one colon and with two; the lexer
// picks the set by the colons, so each form needs its entry.
constexpr char kCss6[] =
    "-moz-any -moz-any-link -moz-broken -moz-drag-over -moz-first-node -moz-focusring -moz-full-screen "
    "-moz-last-node -moz-loading -moz-only-whitespace -moz-placeholder -moz-read-only -moz-read-write "
    "-moz-submit-invalid -moz-ui-invalid -moz-ui-valid -webkit-any -webkit-autofill -webkit-full-screen";

// Vendor-prefixed pseudo-elements for set 7, the names after two colons: "::-webkit-scrollbar" is
// stored as -webkit-scrollbar. Most are parts of native controls such as sliders, progress bars
// and scroll bars. This is the last set the css lexer reads, and the ninth place of the three rows
// stays empty.
constexpr char kCss7[] =
    "-webkit-scrollbar -webkit-scrollbar-button -webkit-scrollbar-thumb -webkit-scrollbar-track "
    "-webkit-scrollbar-track-piece -webkit-scrollbar-corner -webkit-resizer -webkit-inner-spin-button "
    "-webkit-outer-spin-button -webkit-search-cancel-button -webkit-search-decoration "
    "-webkit-search-results-button -webkit-search-results-decoration -webkit-input-placeholder "
    "-webkit-file-upload-button -webkit-slider-runnable-track -webkit-slider-thumb -webkit-progress-bar "
    "-webkit-progress-value -webkit-progress-inner-element -webkit-meter-bar -webkit-meter-optimum-value "
    "-webkit-meter-suboptimum-value -webkit-meter-even-less-good-value -webkit-details-marker "
    "-webkit-color-swatch -webkit-color-swatch-wrapper -webkit-calendar-picker-indicator "
    "-webkit-datetime-edit -webkit-media-controls -webkit-backdrop -moz-selection -moz-placeholder "
    "-moz-focus-inner -moz-focus-outer -moz-range-thumb -moz-range-track -moz-range-progress "
    "-moz-progress-bar -moz-color-swatch -moz-list-bullet -moz-list-number -moz-meter-bar -ms-clear "
    "-ms-reveal -ms-expand -ms-thumb";

// The three JSON literals. The array has a second user: Nix takes it as its set 1, since it has
// the same three constants. A word added here for JSON would be coloured in Nix too. Case counts,
// and JSON knows these in lower case alone.
constexpr char kJson0[] =
    "true false null";

constexpr char kJson1[] =
    "@context @id @type @value @language @list @set @reverse @index @base @vocab @graph @container @nest "
    "@prefix @propagate @protected @version @direction @import @included @json @none";

// Built-in functions, exceptions and customary names such as self and __name__ for set 1 of
// Python. The row's property keywords2.no.sub.identifiers keeps them from matching after a dot:
// open alone is styled, but the open in "foo.open" is not. Without it, methods that share a
// built-in's name would be coloured as if they were the built-in.
constexpr char kPython1[] =
    "abs aiter all anext any ascii bin bool breakpoint bytearray bytes callable chr classmethod compile "
    "complex delattr dict dir divmod enumerate eval exec filter float format frozenset getattr globals "
    "hasattr hash help hex id input int isinstance issubclass iter len list locals map max memoryview "
    "min next object oct open ord pow print property range repr reversed round set setattr slice sorted "
    "staticmethod str sum super tuple type vars zip __import__ BaseException BaseExceptionGroup "
    "GeneratorExit KeyboardInterrupt SystemExit Exception ArithmeticError AssertionError AttributeError "
    "BufferError EOFError ExceptionGroup ImportError ModuleNotFoundError LookupError IndexError KeyError "
    "MemoryError NameError UnboundLocalError OSError BlockingIOError ChildProcessError ConnectionError "
    "BrokenPipeError ConnectionAbortedError ConnectionRefusedError ConnectionResetError FileExistsError "
    "FileNotFoundError InterruptedError IsADirectoryError NotADirectoryError PermissionError "
    "ProcessLookupError TimeoutError ReferenceError RuntimeError NotImplementedError RecursionError "
    "StopAsyncIteration StopIteration SyntaxError IndentationError TabError SystemError TypeError "
    "ValueError UnicodeError UnicodeDecodeError UnicodeEncodeError UnicodeTranslateError Warning "
    "BytesWarning DeprecationWarning EncodingWarning FutureWarning ImportWarning "
    "PendingDeprecationWarning ResourceWarning RuntimeWarning SyntaxWarning UnicodeWarning UserWarning "
    "EnvironmentError IOError PythonFinalizationError FloatingPointError OverflowError ZeroDivisionError "
    "Ellipsis NotImplemented __debug__ self cls __name__ __file__ __doc__ __hash__ __slots__ __all__ "
    "__main__";

// Ruby words for set 0: the reserved words, then methods that read like declarations, such as
// attr_accessor, require and private. The question mark is part of defined?. BEGIN and END are
// separate from begin and end because they are different constructs and differ by case alone.
constexpr char kRuby0[] =
    "__ENCODING__ __LINE__ __FILE__ BEGIN END alias and begin break case class def defined? do else "
    "elsif end ensure false for if in module next nil not or redo rescue retry return self super then "
    "true undef unless until when while yield attr_accessor attr_reader attr_writer include extend "
    "prepend require require_relative raise private protected public module_function lambda proc";

// Perl's keywords and built-in functions together, as the Perl row fills just one set. It includes
// the word operators (eq, lt, cmp, x), the quoting operators (q, qw, qr, tr, y) and the upper-case
// blocks such as BEGIN and AUTOLOAD. The one-letter entries m, s, q, x and y are real operators,
// not leftovers.
constexpr char kPerl0[] =
    "abs accept alarm atan2 bind binmode bless caller chdir chmod chomp chop chown chr chroot close "
    "closedir connect cos crypt dbmclose dbmopen defined delete die do dump each eof eval exec exists "
    "exit exp fcntl fileno flock fork format formline getc getlogin getpeername getpgrp getppid "
    "getpriority glob gmtime goto grep hex index int ioctl join keys kill last lc lcfirst length link "
    "listen local localtime log lstat map mkdir msgctl msgget msgrcv msgsnd my next no oct open opendir "
    "ord our pack package pipe pop pos print printf prototype push quotemeta rand read readdir readline "
    "readlink readpipe recv redo ref rename require reset return reverse rewinddir rindex rmdir say "
    "scalar seek seekdir select semctl semget semop send setpgrp setpriority shift shmctl shmget shmread "
    "shmwrite shutdown sin sleep socket socketpair sort splice split sprintf sqrt srand stat state study "
    "sub substr symlink syscall sysopen sysseek system syswrite tell telldir tie tied time times "
    "truncate uc ucfirst umask undef unlink unpack unshift untie use utime values vec wait waitpid "
    "wantarray warn write getpwnam getpwuid getpwent setpwent endpwent getgrnam getgrgid getgrent "
    "setgrent endgrent gethostbyname gethostbyaddr gethostent sethostent endhostent getnetbyname "
    "getnetbyaddr getnetent setnetent endnetent getprotobyname getprotobynumber getprotoent setprotoent "
    "endprotoent getservbyname getservbyport getservent setservent endservent getsockname getsockopt "
    "setsockopt if elsif else unless while until for foreach continue and or not xor cmp eq ne lt gt le "
    "ge x lock __FILE__ __LINE__ __PACKAGE__ __DATA__ __END__ __SUB__ BEGIN END INIT CHECK UNITCHECK "
    "DESTROY AUTOLOAD q qq qw qx qr m s tr y given when default break evalbytes fc sysread try catch "
    "finally defer class method field ADJUST isa __CLASS__";

// Lua's reserved words with global, for set 0. The names of functions are split over the next
// three lists so that each family can have its own style.
constexpr char kLua0[] =
    "and break do else elseif end false for function goto if in local nil not or repeat return then true "
    "until while global";

// Functions and variables of Lua's basic library for set 1, the ones used without a library name
// in front, with _G, _VERSION and _ENV. Names that need a prefix, such as string.format, are in
// kLua2 and kLua3.
constexpr char kLua1[] =
    "assert collectgarbage dofile error getmetatable ipairs load loadfile next pairs pcall print "
    "rawequal rawget rawlen rawset require select setmetatable tonumber tostring type xpcall _G _VERSION "
    "warn _ENV";

// The string, table, math and utf8 libraries of Lua for set 2. An entry holds the library, the dot
// and the function as one word, so table.insert matches while a bare insert does not. A function
// reached through a local alias is therefore an ordinary identifier.
constexpr char kLua2[] =
    "string.byte string.char string.dump string.find string.format string.gmatch string.gsub string.len "
    "string.lower string.match string.pack string.packsize string.rep string.reverse string.sub "
    "string.unpack string.upper table.concat table.insert table.move table.pack table.remove table.sort "
    "table.unpack table.create math.abs math.acos math.asin math.atan math.ceil math.cos math.deg "
    "math.exp math.floor math.fmod math.huge math.log math.max math.maxinteger math.min math.mininteger "
    "math.modf math.pi math.rad math.random math.randomseed math.sin math.sqrt math.tan math.tointeger "
    "math.type math.ult utf8.char utf8.charpattern utf8.codepoint utf8.codes utf8.len utf8.offset";

// The coroutine, io, os, debug and package libraries of Lua for set 3, in the same dotted form as
// kLua2. package entries such as package.path are variables and not functions, but share the
// style.
constexpr char kLua3[] =
    "coroutine.close coroutine.create coroutine.isyieldable coroutine.resume coroutine.running "
    "coroutine.status coroutine.wrap coroutine.yield io.close io.flush io.input io.lines io.open "
    "io.output io.popen io.read io.stderr io.stdin io.stdout io.tmpfile io.type io.write os.clock "
    "os.date os.difftime os.execute os.exit os.getenv os.remove os.rename os.setlocale os.time "
    "os.tmpname debug.debug debug.gethook debug.getinfo debug.getlocal debug.getmetatable "
    "debug.getregistry debug.getupvalue debug.getuservalue debug.sethook debug.setlocal "
    "debug.setmetatable debug.setupvalue debug.setuservalue debug.traceback debug.upvalueid "
    "debug.upvaluejoin package.config package.cpath package.loaded package.loadlib package.path "
    "package.preload package.searchers package.searchpath";

// Shell words for set 0 of the Bash row: reserved words, then builtins, then common external
// programs such as grep and docker. They share one set and so one style; the lexer cannot tell
// from this list whether cd is built in and ls is not. The row also serves zsh, ksh and csh files.
constexpr char kBash0[] =
    "if then else elif fi case esac for select while until do done in function time coproc alias bg bind "
    "break builtin caller cd command compgen complete compopt continue declare dirs disown echo enable "
    "eval exec exit export fc fg getopts hash help history jobs kill let local logout mapfile popd "
    "printf pushd pwd read readarray readonly return set shift shopt source suspend test times trap type "
    "typeset ulimit umask unalias unset wait awk basename bash cat chgrp chmod chown cmp comm cp cpio "
    "curl cut date dd df diff dirname du egrep env expr false fgrep file find fmt fold gawk grep gzip "
    "gunzip head hostname id install join less ln logname ls make man md5sum mkdir mkfifo mknod mktemp "
    "more mv nice nl nohup od paste patch pr ps printenv readlink realpath rm rmdir sed seq sh sha1sum "
    "sha256sum sleep sort split stat strings stty su sudo sum sync tac tail tar tee touch tr true tsort "
    "tty uname uniq unlink unzip uptime wc wget which who whoami xargs yes zcat zip apt tmux bc bzip2 "
    "bunzip2 chroot column crontab csplit dig dmesg dnf docker expand factor fdisk free fsck git gpg "
    "groups halt hexdump htop iconv ifconfig ip killall last ldd locate lsblk lsof mount netstat "
    "nslookup passwd pgrep pidof ping pkill python3 reboot rsync scp screen service shuf shutdown ssh "
    "top strace systemctl";

// Dockerfile instructions. This row uses the bash lexer with this list in place of kBash0, so
// comments, strings and variables are read as in a shell script while FROM and RUN are the
// keywords. The bash lexer compares case as written, so an instruction typed in lower case is not
// coloured.
constexpr char kDockerfile0[] =
    "FROM RUN CMD LABEL MAINTAINER EXPOSE ENV ADD COPY ENTRYPOINT VOLUME USER WORKDIR ARG ONBUILD "
    "STOPSIGNAL HEALTHCHECK SHELL";

// PowerShell statement words for set 0. PowerShell ignores case and its lexer lowers a word before
// the lookup, so the PowerShell lists are in lower case throughout. foreach is here and in
// kPowershell2 too; set 0 is asked first, so it shows as a statement.
constexpr char kPowershell0[] =
    "begin break catch class clean continue data define do dynamicparam else elseif end enum exit filter "
    "finally for foreach from function hidden if in inlinescript parallel param process return sequence "
    "static switch throw trap try until using var while workflow configuration";

// PowerShell cmdlets for set 1. The hyphen belongs to the word, so Get-Content is looked up as
// get-content and a verb alone matches nothing. Cmdlets that come from other modules are missing
// by nature: the list is fixed text and does not ask the system which commands are installed.
constexpr char kPowershell1[] =
    "add-computer add-content add-history add-member add-pssnapin add-type checkpoint-computer "
    "clear-content clear-eventlog clear-history clear-item clear-itemproperty clear-recyclebin "
    "clear-variable compare-object complete-transaction connect-pssession connect-wsman convert-path "
    "convertfrom-csv convertfrom-json convertfrom-securestring convertfrom-stringdata convertto-csv "
    "convertto-html convertto-json convertto-securestring convertto-xml copy-item copy-itemproperty "
    "debug-job debug-process debug-runspace disable-computerrestore disable-psbreakpoint "
    "disable-psremoting disable-pssessionconfiguration disable-runspacedebug disable-wsmancredssp "
    "disconnect-pssession disconnect-wsman enable-computerrestore enable-psbreakpoint enable-psremoting "
    "enable-pssessionconfiguration enable-runspacedebug enable-wsmancredssp enter-pshostprocess "
    "enter-pssession exit-pshostprocess exit-pssession export-alias export-binarymilog export-clixml "
    "export-counter export-csv export-formatdata export-modulemember export-pssession find-package "
    "foreach-object format-custom format-hex format-list format-table format-wide get-acl get-alias "
    "get-authenticodesignature get-childitem get-cimclass get-ciminstance get-cimsession get-clipboard "
    "get-command get-computerinfo get-computerrestorepoint get-content get-controlpanelitem get-counter "
    "get-credential get-culture get-date get-event get-eventlog get-eventsubscriber get-executionpolicy "
    "get-filehash get-formatdata get-help get-history get-host get-hotfix get-item get-itemproperty "
    "get-itempropertyvalue get-job get-location get-member get-module get-package get-packageprovider "
    "get-pfxcertificate get-process get-psbreakpoint get-pscallstack get-psdrive get-pshostprocessinfo "
    "get-psprovider get-pssession get-pssessioncapability get-pssessionconfiguration get-random "
    "get-runspace get-runspacedebug get-service get-timezone get-tracesource get-transaction "
    "get-typedata get-uiculture get-unique get-variable get-verb get-winevent get-wmiobject "
    "get-wsmancredssp get-wsmaninstance group-object import-alias import-binarymilog import-clixml "
    "import-counter import-csv import-localizeddata import-module import-powershelldatafile "
    "import-pssession install-package invoke-cimmethod invoke-command invoke-expression invoke-history "
    "invoke-item invoke-restmethod invoke-webrequest invoke-wmimethod invoke-wsmanaction join-path "
    "limit-eventlog measure-command measure-object move-item move-itemproperty new-alias new-ciminstance "
    "new-cimsession new-cimsessionoption new-event new-eventlog new-guid new-item new-itemproperty "
    "new-module new-modulemanifest new-object new-psdrive new-psrolecapabilityfile new-pssession "
    "new-pssessionconfigurationfile new-pssessionoption new-pstransportoption new-service "
    "new-temporaryfile new-timespan new-variable new-webserviceproxy new-winevent new-wsmaninstance "
    "new-wsmansessionoption out-default out-file out-gridview out-host out-null out-printer out-string "
    "pop-location push-location read-host receive-job receive-pssession register-argumentcompleter "
    "register-cimindicationevent register-engineevent register-objectevent register-packagesource "
    "register-pssessionconfiguration register-wmievent remove-computer remove-event remove-eventlog "
    "remove-item remove-itemproperty remove-job remove-module remove-psbreakpoint remove-psdrive "
    "remove-pssession remove-pssnapin remove-typedata remove-variable remove-wmiobject "
    "remove-wsmaninstance rename-computer rename-item rename-itemproperty reset-computermachinepassword "
    "resolve-path restart-computer restart-service restore-computer resume-job resume-service save-help "
    "select-object select-string select-xml send-mailmessage set-acl set-alias set-authenticodesignature "
    "set-clipboard set-content set-date set-executionpolicy set-item set-itemproperty set-location "
    "set-psbreakpoint set-psdebug set-pssessionconfiguration set-service set-strictmode set-timezone "
    "set-tracesource set-variable set-wmiinstance set-wsmaninstance set-wsmanquickconfig show-command "
    "show-controlpanelitem show-eventlog sort-object split-path start-job start-process start-service "
    "start-sleep start-transaction start-transcript stop-computer stop-job stop-process stop-service "
    "stop-transcript suspend-job suspend-service tee-object test-computersecurechannel test-connection "
    "test-json test-modulemanifest test-path test-pssessionconfigurationfile test-wsman trace-command "
    "undo-transaction unregister-event unregister-packagesource unregister-pssessionconfiguration "
    "update-formatdata update-help update-typedata use-transaction wait-debugger wait-event wait-job "
    "wait-process where-object write-debug write-error write-eventlog write-host write-information "
    "write-output write-progress write-verbose write-warning";

// Short aliases of PowerShell commands for set 2, such as gci, iex and echo. Some are also names
// of ordinary programs, curl and sort for example, and a call of the program gets the alias style
// as well.
constexpr char kPowershell2[] =
    "ac asnp cat cd chdir clc clear clhy cli clp cls clv cnsn compare copy cp cpi cpp curl cvpa dbp del "
    "diff dir dnsn ebp echo epal epcsv epsn erase etsn exsn fc fhx fl foreach ft fw gal gbp gc gcb gci "
    "gcm gcs gdr ghy gi gin gjb gl gm gmo gp gps gpv group gsn gsnp gsv gtz gu gv gwmi h history icm iex "
    "ihy ii ipal ipcsv ipmo ipsn irm ise iwmi iwr kill lp ls man md measure mi mount move mp mv nal ndr "
    "ni nmo npssc nsn nv ogv oh popd ps pushd pwd r rbp rcjb rcsn rd rdr ren ri rjb rm rmdir rmo rni rnp "
    "rp rsn rsnp rujb rv rvpa rwmi sajb sal saps sasv sbp sc scb select set shcm si sl sleep sls sort sp "
    "spjb spps spsv start stz sujb sv swmi tee trcm type wget where wjb write gerr";

// Shell functions that PowerShell defines at start, for set 3. The double backslash is one
// character in the string, so the second entry is "cd\". Dots and the backslash are part of these
// names, which shows that an entry ends at a space and at nothing else.
constexpr char kPowershell3[] =
    "cd.. cd\\ clear-host help mkdir more oss pause prompt tabexpansion2";

// Keywords of comment-based help for set 5, written in a help block with a dot in front, as in
// ".SYNOPSIS". The lexer drops the dot and lowers the word, so synopsis is what it asks for. Set 4
// is left empty in the row to bring this list to the sixth place.
constexpr char kPowershell5[] =
    "synopsis description parameter example inputs outputs notes link component role functionality "
    "forwardhelptargetname forwardhelpcategory remotehelprunspace externalhelp";

// Commands and words of batch files for set 0, in lower case although the language accepts any
// case. Beside commands there are the comparison words equ to geq, the options of setlocal such as
// enabledelayedexpansion, and the devices nul and con. xcopy is an external program but is treated
// like the rest.
constexpr char kBatch0[] =
    "rem set if exist errorlevel for in do break call chcp cd chdir choice cls date del erase dir echo "
    "exit goto mkdir md move path pause prompt rename ren rmdir rd shift time type ver verify vol con "
    "nul defined not else equ neq lss leq gtr geq endlocal setlocal enableextensions disableextensions "
    "enabledelayedexpansion disabledelayedexpansion copy xcopy start pushd popd assoc ftype color title "
    "mklink cmdextversion";

// Visual Basic keywords for set 0, in lower case because the language ignores case. One list
// covers several generations: addhandler and withevents from the newer language, and from currency
// to rset the older statements such as defint and lset. The conversion functions cbool to cushort
// count as keywords.
constexpr char kVb0[] =
    "addhandler addressof alias and andalso as boolean byref byte byval call case catch cbool cbyte "
    "cchar cdate cdbl cdec char cint class clng cobj const continue csbyte cshort csng cstr ctype cuint "
    "culng cushort date decimal declare default delegate dim directcast do double each else elseif end "
    "endif enum erase error event exit false finally for friend function get gettype getxmlnamespace "
    "global gosub goto handles if implements imports in inherits integer interface is isnot let lib like "
    "long loop me mod module mustinherit mustoverride mybase myclass nameof namespace narrowing new next "
    "not nothing notinheritable notoverridable object of on operator option optional or orelse out "
    "overloads overridable overrides paramarray partial private property protected public raiseevent "
    "readonly redim rem removehandler resume return sbyte select set shadows shared short single static "
    "step stop string structure sub synclock then throw to true try trycast typeof uinteger ulong ushort "
    "using variant wend when while widening with withevents writeonly xor attribute currency defbool "
    "defbyte defint deflng defcur defsng defdbl defdate defstr lset rset";

// Set 1 of Visual Basic in two runs: contextual words, among them those of query expressions
// (aggregate, group, where), then from abs on the functions of the runtime library. A word such as
// key, text or take is coloured also when it names a variable.
constexpr char kVb1[] =
    "aggregate ansi assembly async auto await binary by compare custom distinct equals explicit from "
    "group infer into isfalse istrue iterator join key mid off order preserve skip strict take text "
    "unicode until where yield abs asc ascw atn chr chrw cos createobject curdir dateadd datediff "
    "datepart dateserial datevalue day dir doevents environ eof exp fileattr filecopy filedatetime "
    "filelen fix format freefile getattr getobject hex hour iif input inputbox instr instrrev int "
    "isarray isdate isempty iserror ismissing isnull isnumeric isobject lbound lcase left len loc lof "
    "log ltrim minute mkdir month msgbox now oct replace right rmdir rnd round rtrim second seek sgn "
    "shell sin space split sqr str strcomp strconv tan time timer timeserial timevalue trim typename "
    "ubound ucase val vartype weekday year array choose switch";

// Functions of VBScript for set 1 of its row, with the constants vbcrlf and vbtab at the end. The
// hypertext rows do not take this list: VBScript embedded in a page gets the statement words of
// kVbScriptKeywords but not its functions.
constexpr char kVbscript1[] =
    "abs array asc atn cbool cbyte ccur cdate cdbl chr cint clng cos createobject csng cstr date dateadd "
    "datediff datepart dateserial datevalue day escape eval exp filter fix formatcurrency formatdatetime "
    "formatnumber formatpercent getlocale getobject getref hex hour inputbox instr instrrev int isarray "
    "isdate isempty isnull isnumeric isobject join lbound lcase left len loadpicture log ltrim mid "
    "minute month monthname msgbox now oct replace rgb right rnd round rtrim scriptengine "
    "scriptenginebuildversion scriptenginemajorversion scriptengineminorversion second setlocale sgn sin "
    "space split sqr strcomp string strreverse tan time timer timeserial timevalue trim typename ubound "
    "ucase unescape vartype weekday weekdayname year vbcrlf vbtab";

// R's reserved words and constants for set 0. R respects case, so TRUE and NULL must be upper case
// and Inf and NaN mixed. The typed missing values such as NA_integer_ end in an underscore, which
// is part of the word.
constexpr char kR0[] =
    "if else repeat while function for next break TRUE FALSE NULL Inf NaN NA NA_integer_ NA_real_ "
    "NA_character_ NA_complex_ in";

// Functions of R's standard packages for set 1. A dot is an ordinary letter in an R name, so
// as.character and data.frame are single entries. Pairs that differ by case are different objects
// and both are kept: ncol and NCOL, letters and LETTERS.
constexpr char kR1[] =
    "abs all any anyNA aperm append apply array arrayInd as.character as.complex as.Date as.double "
    "as.factor as.integer as.list as.logical as.matrix as.numeric as.vector asin acos atan atan2 attr "
    "attributes basename bitwAnd bitwOr bitwXor body bquote browser by bzfile c casefold cat cbind "
    "ceiling character charmatch chartr chol choose class colMeans colnames colSums complete.cases "
    "complex Conj cos cosh crossprod cummax cummin cumprod cumsum cut data.frame data.matrix date debug "
    "deparse det diag diff difftime dim dimnames dir dir.create dirname do.call double dQuote droplevels "
    "duplicated emptyenv endsWith environment eval evalq exists exp expand.grid expression factor file "
    "file.exists file.path Filter Find findInterval floor format formatC gamma gc get get0 getwd gl "
    "globalenv gregexpr grepl grep gsub identical identity ifelse integer intersect invisible "
    "is.character is.element is.environment is.factor is.finite is.function is.infinite is.list "
    "is.logical is.na is.null is.numeric is.vector isTRUE isFALSE lapply length letters LETTERS levels "
    "lgamma library list list.files local log log10 log1p log2 logical lower.tri ls make.names "
    "make.unique Map mapply match match.arg matrix max mean median merge message methods min missing Mod "
    "mode months names nargs nchar ncol NCOL Negate new.env noquote norm nrow NROW numeric "
    "numeric_version objects oldClass on.exit order outer packageVersion paste paste0 pmatch pmax pmin "
    "Position pretty prettyNum print prod prop.table qr quantile quit range rank raw rbind Re read.csv "
    "read.table readline readLines readRDS Recall Reduce regexpr regmatches remove rep rep_len replace "
    "require rev rm round row rownames rowsum rowSums rowMeans sample sapply saveRDS scale scan search "
    "seq seq_along seq_len sequence setdiff setwd shQuote sign signif sin sinh solve sort source split "
    "sprintf sqrt sQuote stop stopifnot strsplit strtoi structure sub subset substr substring sum "
    "summary suppressMessages suppressWarnings svd Sys.Date Sys.getenv Sys.setenv Sys.time system t "
    "table tabulate tail tan tanh tapply tempfile tolower toupper trimws trunc try tryCatch typeof union "
    "unique unlist unname unsplit upper.tri UseMethod vapply vector Vectorize warning which which.max "
    "which.min with within write write.csv write.table xor nlevels head";

// MATLAB keywords for set 0; kOctave0 starts with a copy of them. The MATLAB row names no file
// extension, and the usual one, m, belongs to the Objective-C row. Words such as properties and
// events are keywords within a class definition but are also plain functions outside it.
constexpr char kMatlab0[] =
    "break case catch classdef continue else elseif end for function global if otherwise parfor "
    "persistent return spmd switch try while properties methods events enumeration arguments";

// Octave keywords for set 0: the words of kMatlab0, then Octave's own closing words such as endif
// and endfunction and the unwind_protect blocks. MATLAB closes its blocks with end alone, which is
// why those are not in the shared part. This row has no file extension either.
constexpr char kOctave0[] =
    "break case catch classdef continue else elseif end for function global if otherwise parfor "
    "persistent return spmd switch try while properties methods events enumeration arguments endfunction "
    "endif endfor endwhile endswitch end_try_catch end_unwind_protect unwind_protect "
    "unwind_protect_cleanup do until endparfor endclassdef endproperties endmethods endevents "
    "endenumeration endspmd __FILE__ __LINE__";

// SQL words for set 0, a mix of the standard and of several dialects, since the plain SQL row
// serves files whose database is unknown. The lexer ignores case and the words are stored in lower
// case. Set 1 of the row stays empty; functions and types are in kSql4 and kSql5.
constexpr char kSql0[] =
    "abort absolute access action add admin after aggregate alias all allocate alter analyse analyze and "
    "any are array as asc asensitive assertion asymmetric at atomic attach authorization auto_increment "
    "backup before begin between binary both by call called cascade cascaded case cast catalog chain "
    "change character_length check checkpoint class close cluster clustered coalesce collate collation "
    "column columns comment commit committed compute concurrently condition connect connection "
    "constraint constraints constructor contains continue convert copy corresponding create cross cube "
    "current current_date current_path current_role current_time current_timestamp current_user cursor "
    "cycle data database databases deallocate declare default deferrable deferred delete delimiter deny "
    "depth deref desc describe descriptor detach deterministic diagnostics disconnect distinct do domain "
    "drop dynamic each element else elsif end equals escape except exception exclusive exec execute "
    "exists exit explain external extract false fetch filter first following for force foreign found "
    "free freeze from full function generated get global go goto grant group grouping having hold "
    "identity if ignore ilike immediate in increment index indicator inherit initially inner inout input "
    "insensitive insert instead intersect interval into is isnull isolation iterate join key language "
    "large last lateral leading leave left level like limit listen load local localtime localtimestamp "
    "location lock loop map match materialized merge method minus mode modifies module names national "
    "natural new next no none not nothing notify notnull nowait null nullif nulls object of off offset "
    "old on only open operation option or order ordinality out outer output over overlaps owned owner "
    "pad parameter parameters partial partition password path percent plan position preceding precision "
    "prepare preserve primary prior privileges procedure public purge range read reads recheck recursive "
    "ref references referencing refresh reindex relative release rename repeat repeatable replace reset "
    "resignal restart restrict result return returning returns revoke right role rollback rollup routine "
    "row rows rule savepoint schema scope scroll search second section security select sensitive "
    "sequence serializable session session_user set sets share show signal similar simple size some "
    "source space specific specifictype sql sqlexception sqlstate sqlwarning stable start state "
    "statement static statistics storage strict structure system system_user table tables tablesample "
    "temp template temporary terminate than then through ties to top trailing transaction translate "
    "translation treat trigger true truncate trusted type unbounded uncommitted under undo union unique "
    "unknown unlisten unnest until update usage use user using vacuum valid validate value values "
    "variable varying verbose view volatile when whenever where while window with within without work "
    "write zone";

// Documentation tags for comments in PL/SQL-style sources, set 2 of the SQL row, without their at
// sign. The keywords return and throws also mean something in code, but this set is asked within
// documentation comments, so the two uses do not mix.
constexpr char kSql2[] =
    "author deprecated headcom param return see since throws";

// SQL functions for set 4. Different databases name the same thing differently, and the list holds
// the variants side by side: nvl, ifnull and, for substrings, substr, substring and split_part. A
// name is matched with or without a parenthesis after it, so a column called year or rank may be
// coloured as well.
constexpr char kSql4[] =
    "abs acos ascii asin atan atan2 avg bit_length cardinality cbrt ceil char_length chr concat "
    "concat_ws corr cos cot count covar_pop covar_samp cume_dist date_part date_trunc day dayofmonth "
    "dayofweek dayofyear decode degrees dense_rank div every exp first_value floor format greatest hour "
    "ifnull initcap instr json_agg json_build_object json_extract json_object json_value json_query lag "
    "last_value lcase lead least length ln log log10 lower lpad ltrim max md5 min minute mod month now "
    "nth_value ntile nvl nvl2 octet_length overlay percent_rank percentile_cont percentile_disc pi power "
    "quarter radians random rank regexp_replace regexp_substr regexp_like regexp_instr regexp_count "
    "reverse round row_number rpad rtrim sign sin sqrt stddev stddev_pop stddev_samp string_agg substr "
    "substring sum sysdate tan to_char to_date to_number to_timestamp trim trunc ucase upper var_pop "
    "var_samp variance week year array_agg array_length bool_and bool_or listagg group_concat json_array "
    "char_index charindex datalength dateadd datediff datename datepart getdate getutcdate iif isnumeric "
    "len newid patindex quotename replicate scope_identity soundex difference str stuff sysdatetime "
    "try_cast try_convert unicode unistr add_months last_day months_between next_day extractvalue "
    "sys_guid userenv lengthb substrb generate_series string_to_array split_part";

// SQL data types for set 5, again from several dialects: varchar and varchar2, datetime and
// timestamptz, blob and bytea. Widths that are part of a name, as in int2, int4 and int8, need an
// entry each; a length in parentheses does not, because it lies outside the word.
constexpr char kSql5[] =
    "bigint bit blob bool boolean bytea char character clob date datetime datetime2 dec decimal double "
    "float float4 float8 int int2 int4 int8 integer json jsonb long longblob longtext mediumblob "
    "mediumint mediumtext money nchar nclob number numeric nvarchar nvarchar2 raw real rowid serial "
    "bigserial smallserial smallint smallmoney text time timestamp timestamptz timetz tinyblob tinyint "
    "tinytext uniqueidentifier uuid varbinary varchar varchar2 xml inet cidr macaddr point box polygon "
    "circle tsvector tsquery image ntext sql_variant hierarchyid geography geometry datetimeoffset "
    "smalldatetime enum binary_float binary_double pls_integer binary_integer";

// Words that begin a MySQL statement, such as select, alter and grant, with a few close
// companions. The mysql lexer calls this set its major keywords and styles it apart from set 1.
// The row lists no file extension, as .sql belongs to the plain SQL row.
constexpr char kMysql0[] =
    "alter analyze begin call change check commit create deallocate delete describe do drop execute "
    "explain flush grant handler help insert install kill load lock optimize prepare purge rename repair "
    "replace reset revoke rollback savepoint select set show shutdown start stop table truncate "
    "uninstall unlock update use values with xa checksum backup restore cache clone import release "
    "signal resignal get";

// The remaining MySQL keywords for set 1: clauses, operators, options and compound interval units
// such as day_hour. A word that can open a statement goes to kMysql0. Set 2, for database objects,
// is left empty in the row, so functions come in set 3.
constexpr char kMysql1[] =
    "action add all and any as asc ascii at auto_increment before between bit both by cascade cascaded "
    "case character charset close coalesce collate collation column columns comment committed compact "
    "condition connection constraint contains continue cross current current_date current_time "
    "current_timestamp current_user cursor data database databases day_hour day_minute day_second "
    "declare default definer deterministic disable distinct distinctrow div dual duplicate dynamic each "
    "else elseif enable end ends engine enum error escape except exists exit false fetch first fixed for "
    "force foreign format found from full fulltext function generated geometry global group having "
    "hour_minute hour_second if ignore in index indexes inner inout insensitive interval into invisible "
    "is isolation iterate join json key keys last lateral leading leave left level like limit local "
    "localtime localtimestamp lock loop match merge minute_second mod mode modifies modify natural new "
    "next no none not null number of offset on only open option or order out outer over partial "
    "partition partitions password precision preserve primary procedure quarter range read reads real "
    "recursive references regexp repeat repeatable replication return returns reverse right rlike role "
    "routine row schema schemas security sensitive serializable session simple some specific sql "
    "sqlexception sqlstate sqlwarning straight_join system tables temporary then to trailing transaction "
    "trigger triggers true type uncommitted undo union unique unknown until user using utc_date utc_time "
    "utc_timestamp value view virtual visible when where while window work write xor after against "
    "algorithm always btree hash chain events event fields lines enclosed escaped terminated starting "
    "optionally outfile infile privileges process status storage variables warnings usage directory "
    "discard export";

// MySQL functions for set 3. Some names are also keywords: insert and replace are in kMysql0, if
// and left in kMysql1. Taking such a word out of one list leaves it in the other, so a change of
// its style has to look at both.
constexpr char kMysql3[] =
    "abs acos adddate addtime ascii asin atan atan2 avg bin bit_and bit_count bit_length bit_or bit_xor "
    "cast ceil ceiling char_length character_length charset collation concat concat_ws conv convert "
    "convert_tz cos cot count cume_dist curdate current_role curtime database date_add date_format "
    "date_sub datediff day dayname dayofmonth dayofweek dayofyear degrees dense_rank elt exp extract "
    "extractvalue field find_in_set first_value floor format found_rows from_days from_unixtime greatest "
    "group_concat hex hour if ifnull insert instr isnull json_array json_arrayagg json_contains "
    "json_contains_path json_depth json_extract json_insert json_keys json_length json_merge_patch "
    "json_object json_objectagg json_quote json_remove json_replace json_search json_set json_table "
    "json_type json_unquote json_valid json_value lag last_day last_insert_id last_value lcase lead "
    "least left length ln load_file locate log log10 log2 lower lpad ltrim makedate maketime max md5 "
    "microsecond mid min minute month monthname now nth_value ntile nullif oct octet_length percent_rank "
    "period_add period_diff pi position pow power quarter quote radians rand rank regexp_instr "
    "regexp_like regexp_replace regexp_substr repeat replace reverse right round row_count row_number "
    "rpad rtrim schema sec_to_time second session_user sha1 sha2 sign sin sleep soundex space sqrt std "
    "stddev stddev_pop stddev_samp str_to_date strcmp subdate substr substring substring_index subtime "
    "sum sysdate system_user tan time_format time_to_sec timediff timestamp timestampadd timestampdiff "
    "to_days to_seconds trim truncate ucase unhex unix_timestamp upper user uuid var_pop var_samp "
    "variance version week weekday year";

// System variables of MySQL for set 4, stored without the two at signs that may stand before them.
// last_insert_id and timestamp are variables here and functions in kMysql3, since MySQL has both
// under the same name.
constexpr char kMysql4[] =
    "autocommit big_tables character_set_client character_set_connection character_set_database "
    "character_set_results character_set_server collation_connection collation_database collation_server "
    "connect_timeout datadir default_storage_engine error_count foreign_key_checks identity "
    "innodb_buffer_pool_size innodb_file_per_table interactive_timeout last_insert_id lc_time_names "
    "long_query_time lower_case_table_names max_allowed_packet max_connections max_heap_table_size "
    "net_read_timeout net_write_timeout port query_cache_size read_only server_id sql_mode "
    "sql_safe_updates sql_select_limit sql_warnings storage_engine time_zone timestamp "
    "transaction_isolation tmp_table_size unique_checks version wait_timeout warning_count";

// Transact-SQL statement words for set 0. Beside statements it holds clauses, table hints such as
// holdlock, and the functions openrowset and containstable that act as tables. The row has no file
// extension, so a .sql file does not come to it by its name.
constexpr char kTsql0[] =
    "add all alter and any as asc authorization backup begin between break browse bulk by cascade case "
    "check checkpoint close clustered coalesce collate column commit compute constraint contains "
    "containstable continue convert create cross current current_date current_time current_timestamp "
    "current_user cursor database dbcc deallocate declare default delete deny desc disk distinct "
    "distributed double drop dump else end errlvl escape except exec execute exists exit external fetch "
    "file fillfactor for foreign freetext freetexttable from full function goto grant group having "
    "holdlock identity identity_insert identitycol if in index inner insert intersect into is join key "
    "kill left like lineno load merge national nocheck nonclustered not null nullif of off offsets on "
    "open opendatasource openquery openrowset openxml option or order outer over percent pivot plan "
    "precision primary print proc procedure public raiserror read readtext reconfigure references "
    "replication restore restrict return revert revoke right rollback rowcount rowguidcol rule save "
    "schema securityaudit select semantickeyphrasetable semanticsimilaritydetailstable "
    "semanticsimilaritytable session_user set setuser shutdown some statistics system_user table "
    "tablesample textsize then to top tran transaction trigger truncate try_convert tsequal union unique "
    "unpivot update updatetext use user values varying view waitfor when where while with within "
    "writetext throw try catch";

// Transact-SQL data types for set 1, with sysname as the one alias type. cursor, table and others
// are in kTsql0 as well, because the words are used both as types and in statements. Set 2, for
// system tables, stays empty in the row.
constexpr char kTsql1[] =
    "bigint binary bit char cursor date datetime datetime2 datetimeoffset decimal float geography "
    "geometry hierarchyid image int money nchar ntext numeric nvarchar real rowversion smalldatetime "
    "smallint smallmoney sql_variant table text time timestamp tinyint uniqueidentifier varbinary "
    "varchar xml sysname";

// Global variables of Transact-SQL for set 3, without their two at signs: "@@rowcount" is stored
// as rowcount. That is why everyday words such as error, language and version are in this list,
// and why textsize and identity appear both here and in kTsql0.
constexpr char kTsql3[] =
    "connections cpu_busy cursor_rows datefirst dbts error fetch_status identity idle io_busy langid "
    "language lock_timeout max_connections max_precision nestlevel options pack_received pack_sent "
    "packet_errors procid remserver rowcount servername servicename spid textsize timeticks total_errors "
    "total_read total_write trancount version";

// Transact-SQL functions for set 4. A few, such as coalesce, convert, left and right, stand in
// kTsql0 too, since they are reserved words that are called like functions. parsename and the
// json_ group are matched whole, underscore included.
constexpr char kTsql4[] =
    "abs acos ascii asin atan atn2 avg binary_checksum cast ceiling char charindex checksum checksum_agg "
    "choose coalesce col_length col_name concat concat_ws convert cos cot count count_big cursor_status "
    "datalength datefromparts datename datepart dateadd datediff datediff_big day db_id db_name degrees "
    "difference eomonth error_line error_message error_number error_procedure error_severity error_state "
    "exp file_id file_name floor format getdate getutcdate grouping grouping_id host_id host_name iif "
    "ident_current ident_incr ident_seed isdate isjson isnull isnumeric json_modify json_query "
    "json_value lag last_value lead left len log log10 lower ltrim max min month nchar newid "
    "newsequentialid ntile object_id object_name parsename patindex pi power quotename radians rand rank "
    "replace replicate reverse right round row_number rtrim schema_id schema_name scope_identity sign "
    "sin soundex space sqrt square stdev stdevp str string_agg string_split stuff substring sum "
    "suser_name suser_sname switchoffset sysdatetime sysdatetimeoffset sysutcdatetime tan timefromparts "
    "todatetimeoffset translate trim try_cast try_parse type_id type_name unicode upper user_id "
    "user_name var varp year dense_rank percent_rank cume_dist first_value percentile_cont "
    "percentile_disc";

// System stored procedures for set 5, known by the sp_ prefix, which is part of each entry. The
// prefix alone is no match: a user's own procedure named sp_something stays a plain identifier
// until it is listed.
constexpr char kTsql5[] =
    "sp_addextendedproc sp_addlinkedserver sp_addlogin sp_addrole sp_addrolemember sp_addsrvrolemember "
    "sp_adduser sp_attach_db sp_bindefault sp_bindrule sp_changedbowner sp_configure sp_columns "
    "sp_databases sp_dboption sp_defaultdb sp_depends sp_detach_db sp_droplogin sp_droprole "
    "sp_droprolemember sp_dropuser sp_executesql sp_fkeys sp_getapplock sp_grantdbaccess sp_grantlogin "
    "sp_help sp_helpconstraint sp_helpdb sp_helpfile sp_helpindex sp_helplogins sp_helprole "
    "sp_helprotect sp_helpserver sp_helptext sp_helptrigger sp_helpuser sp_lock sp_monitor sp_password "
    "sp_pkeys sp_recompile sp_refreshview sp_rename sp_spaceused sp_tables sp_who sp_who2";

// Operators of Transact-SQL that are words, for set 6. The same words are all in kTsql0 as well,
// so which style they get depends on the set the lexer asks first; removing one from here does not
// make it a plain identifier.
constexpr char kTsql6[] =
    "all and any between cross exists in inner is join left like not null or outer right some";

// Tcl commands for set 0. else, elseif and then are not commands but arguments of if, and are
// listed at the end so that they look like its other parts. Subcommands such as the length in
// "string length" are separate words and are not listed for their own sake.
constexpr char kTcl0[] =
    "after append apply array auto_execok auto_import auto_load auto_mkindex auto_qualify auto_reset "
    "bgerror binary break case catch cd chan clock close concat continue coroutine dict encoding eof "
    "error eval exec exit expr fblocked fconfigure fcopy file fileevent flush for foreach format gets "
    "glob global history if incr info interp join lappend lassign lindex linsert list llength lmap load "
    "lrange lrepeat lreplace lreverse lsearch lset lsort namespace open package parray pid pkg_mkIndex "
    "proc puts pwd read refchan regexp regsub rename return scan seek set socket source split string "
    "subst switch tailcall tcl_endOfWord tcl_findLibrary tcl_startOfNextWord tcl_startOfPreviousWord "
    "tcl_wordBreakAfter tcl_wordBreakBefore tell throw time trace try unknown unload unset update "
    "uplevel upvar variable vwait while yield yieldto zlib else elseif then";

// Tk commands for set 1. The themed widgets carry their namespace in the entry, so ttk::button and
// button are two words. The tk_ names are the dialog and menu helpers, and tkerror, tkvars and
// keysyms sit among the widgets.
constexpr char kTcl1[] =
    "bell bind bindtags bitmap button canvas checkbutton clipboard console destroy entry event focus "
    "font frame grab grid image keysyms label labelframe listbox lower menu menubutton message option "
    "options pack panedwindow photo place radiobutton raise scale scrollbar selection send spinbox text "
    "tk tk_bisque tk_chooseColor tk_chooseDirectory tk_dialog tk_focusFollowsMouse tk_focusNext "
    "tk_focusPrev tk_getOpenFile tk_getSaveFile tk_menuSetFocus tk_messageBox tk_optionMenu tk_popup "
    "tk_setPalette tk_textCopy tk_textCut tk_textPaste tkerror tkvars tkwait toplevel ttk::button "
    "ttk::checkbutton ttk::combobox ttk::entry ttk::frame ttk::label ttk::labelframe ttk::menubutton "
    "ttk::notebook ttk::panedwindow ttk::progressbar ttk::radiobutton ttk::scale ttk::scrollbar "
    "ttk::separator ttk::sizegrip ttk::spinbox ttk::style ttk::treeview winfo wm";

// Words of the incr Tcl extension for set 2: class definitions (constructor, inherit, method) and
// the itk_ names of its widget part. class and method are common names in other object systems
// too, and are coloured for those as well.
constexpr char kTcl2[] =
    "body class code common component configbody constructor define destructor hull import inherit itcl "
    "itk itk_component itk_initialize itk_interior itk_option iwidgets keep method private protected "
    "public";

// AutoIt statements for set 0. AutoIt ignores case and the lexer lowers a word before the lookup,
// so the five AutoIt lists are in lower case. The closing words, endif to endwith and wend, are
// entries of their own.
constexpr char kAutoit0[] =
    "and byref case const continuecase continueloop default dim do else elseif endfunc endif endselect "
    "endswitch endwith enum exit exitloop false for func global if in local next not null or redim "
    "return select static step switch then to true until volatile wend while with";

// Built-in functions of AutoIt for set 1. The run-together lower-case form, such as
// guictrlcreatebutton, is what remains of GUICtrlCreateButton after lowering. Functions from
// include files, which start with an underscore, are not part of this list.
constexpr char kAutoit1[] =
    "abs acos adlibregister adlibunregister asc ascw asin assign atan autoitsetoption autoitwinsettitle "
    "beep binary binarylen binarymid binarytostring bitand bitnot bitor bitrotate bitshift bitxor "
    "blockinput break call cdtray ceiling chr chrw clipget clipput consoleread consolewrite "
    "consolewriteerror controlclick controlcommand controldisable controlenable controlfocus "
    "controlgetfocus controlgethandle controlgetpos controlgettext controlhide controllistview "
    "controlmove controlsend controlsettext controlshow controltreeview cos dec dircopy dircreate "
    "dirgetsize dirmove dirremove dllcall dllcallbackfree dllcallbackgetptr dllcallbackregister dllclose "
    "dllopen dllstructcreate dllstructgetdata dllstructgetptr dllstructgetsize dllstructsetdata "
    "drivegetdrive drivegetfilesystem drivegetlabel drivegetserial drivegettype drivemapadd drivemapdel "
    "drivemapget drivesetlabel drivespacefree drivespacetotal drivestatus envget envset envupdate eval "
    "execute exp filechangedir fileclose filecopy filecreateshortcut filedelete fileexists "
    "filefindfirstfile filefindnextfile fileflush filegetattrib filegetencoding filegetlongname "
    "filegetpos filegetshortcut filegetshortname filegetsize filegettime filegetversion fileinstall "
    "filemove fileopen fileopendialog fileread filereadline filereadtoarray filerecycle filerecycleempty "
    "filesavedialog fileselectfolder filesetattrib filesetend filesetpos filesettime filewrite "
    "filewriteline floor funcname guicreate guictrlcreateavi guictrlcreatebutton guictrlcreatecheckbox "
    "guictrlcreatecombo guictrlcreatecontextmenu guictrlcreatedate guictrlcreatedummy guictrlcreateedit "
    "guictrlcreategraphic guictrlcreategroup guictrlcreateicon guictrlcreateinput guictrlcreatelabel "
    "guictrlcreatelist guictrlcreatelistview guictrlcreatelistviewitem guictrlcreatemenu "
    "guictrlcreatemenuitem guictrlcreatemonthcal guictrlcreateobj guictrlcreatepic guictrlcreateprogress "
    "guictrlcreateradio guictrlcreateslider guictrlcreatetab guictrlcreatetabitem guictrlcreatetreeview "
    "guictrlcreatetreeviewitem guictrlcreateupdown guictrldelete guictrlgethandle guictrlgetstate "
    "guictrlread guictrlrecvmsg guictrlregisterlistviewsort guictrlsendmsg guictrlsendtodummy "
    "guictrlsetbkcolor guictrlsetcolor guictrlsetcursor guictrlsetdata guictrlsetdefbkcolor "
    "guictrlsetdefcolor guictrlsetfont guictrlsetgraphic guictrlsetimage guictrlsetlimit "
    "guictrlsetonevent guictrlsetpos guictrlsetresizing guictrlsetstate guictrlsetstyle guictrlsettip "
    "guidelete guigetcursorinfo guigetmsg guigetstyle guiregistermsg guisetaccelerators guisetbkcolor "
    "guisetcoord guisetcursor guisetfont guisethelp guiseticon guisetonevent guisetstate guisetstyle "
    "guistartgroup guiswitch hex hotkeyset hwnd inetclose inetget inetgetinfo inetgetsize inetread "
    "inidelete iniread inireadsection inireadsectionnames inirenamesection iniwrite iniwritesection "
    "inputbox int isadmin isarray isbinary isbool isdeclared isdllstruct isfloat isfunc ishwnd isint "
    "iskeyword ismap isnumber isobj isptr isstring log memgetstats mod mouseclick mouseclickdrag "
    "mousedown mousegetcursor mousegetpos mousemove mouseup mousewheel msgbox number objcreate objevent "
    "objget objname onautoitexitregister onautoitexitunregister ping pixelchecksum pixelgetcolor "
    "pixelsearch processclose processexists processgetstats processlist processsetpriority processwait "
    "processwaitclose progressoff progresson progressset ptr random regdelete regenumkey regenumval "
    "regread regwrite round run runas runaswait runwait send sendkeepactive seterror setextended "
    "shellexecute shellexecutewait shutdown sin sleep soundplay soundsetwavevolume splashimageon "
    "splashoff splashtexton sqrt srandom statusbargettext stderrread stdinwrite stdioclose stdoutread "
    "string stringaddcr stringcompare stringformat stringfromasciiarray stringinstr stringisalnum "
    "stringisalpha stringisascii stringisdigit stringisfloat stringisint stringislower stringisspace "
    "stringisupper stringisxdigit stringleft stringlen stringlower stringmid stringregexp "
    "stringregexpreplace stringreplace stringreverse stringright stringsplit stringstripcr stringstripws "
    "stringtoasciiarray stringtobinary stringtrimleft stringtrimright stringupper tan tcpaccept "
    "tcpclosesocket tcpconnect tcplisten tcpnametoip tcprecv tcpsend tcpshutdown tcpstartup timerdiff "
    "timerinit tooltip traycreateitem traycreatemenu traygetmsg trayitemdelete trayitemgethandle "
    "trayitemgetstate trayitemgettext trayitemsetonevent trayitemsetstate trayitemsettext traysetclick "
    "trayseticon traysetonevent traysetpauseicon traysetstate traysettooltip traytip ubound udpbind "
    "udpclosesocket udpopen udprecv udpsend udpshutdown udpstartup vargettype winactivate winactive "
    "winclose winexists winflash wingetcaretpos wingetclasslist wingetclientsize wingethandle wingetpos "
    "wingetprocess wingetstate wingettext wingettitle winkill winlist winmenuselectitem winminimizeall "
    "winminimizeallundo winmove winsetontop winsetstate winsettitle winsettrans winwait winwaitactive "
    "winwaitclose winwaitnotactive";

// AutoIt macros for set 2, the read-only values such as @scriptdir and @crlf. The at sign is part
// of the entry. Numbered ones are written out: @ipaddress1 to @ipaddress4 are four words.
constexpr char kAutoit2[] =
    "@appdatacommondir @appdatadir @autoitexe @autoitpid @autoitversion @autoitx64 @com_eventobj "
    "@commonfilesdir @compiled @computername @comspec @cpuarch @cr @crlf @desktopcommondir @desktopdepth "
    "@desktopdir @desktopheight @desktoprefresh @desktopwidth @documentscommondir @error @exitcode "
    "@exitmethod @extended @favoritescommondir @favoritesdir @gui_ctrlhandle @gui_ctrlid @gui_dragfile "
    "@gui_dragid @gui_dropid @gui_winhandle @homedrive @homepath @homeshare @hotkeypressed @hour "
    "@ipaddress1 @ipaddress2 @ipaddress3 @ipaddress4 @kblayout @lf @localappdatadir @logondnsdomain "
    "@logondomain @logonserver @mday @min @mon @msec @muilang @mydocumentsdir @numparams @osarch "
    "@osbuild @oslang @osservicepack @ostype @osversion @programfilesdir @programscommondir @programsdir "
    "@scriptdir @scriptfullpath @scriptlinenumber @scriptname @sec @startmenucommondir @startmenudir "
    "@startupcommondir @startupdir @sw_disable @sw_enable @sw_hide @sw_lock @sw_maximize @sw_minimize "
    "@sw_restore @sw_show @sw_showdefault @sw_showmaximized @sw_showminimized @sw_showminnoactive "
    "@sw_showna @sw_shownoactivate @sw_shownormal @sw_unlock @systemdir @tab @tempdir @tray_id "
    "@trayiconflashing @trayiconvisible @username @userprofiledir @wday @windowsdir @workingdir @yday "
    "@year";

// Key names for AutoIt's Send function, set 3, complete with their braces, as they stand inside a
// string: "{ENTER}" is matched as {enter}. The first entries are the signs that have a meaning of
// their own in such a string and are sent literally when braced, among them {{} and {}} for the
// braces themselves.
constexpr char kAutoit3[] =
    "{!} {#} {+} {^} {{} {}} {space} {enter} {alt} {backspace} {bs} {delete} {del} {up} {down} {left} "
    "{right} {home} {end} {escape} {esc} {insert} {ins} {pgup} {pgdn} {f1} {f2} {f3} {f4} {f5} {f6} {f7} "
    "{f8} {f9} {f10} {f11} {f12} {tab} {printscreen} {lwin} {rwin} {numlock} {capslock} {scrolllock} "
    "{break} {pause} {numpad0} {numpad1} {numpad2} {numpad3} {numpad4} {numpad5} {numpad6} {numpad7} "
    "{numpad8} {numpad9} {numpadmult} {numpadadd} {numpadsub} {numpaddiv} {numpaddot} {numpadenter} "
    "{appskey} {lalt} {ralt} {lctrl} {rctrl} {lshift} {rshift} {sleep} {altdown} {altup} {shiftdown} "
    "{shiftup} {ctrldown} {ctrlup} {lwindown} {lwinup} {rwindown} {rwinup} {asc} {browser_back} "
    "{browser_forward} {browser_refresh} {browser_stop} {browser_search} {browser_favorites} "
    "{browser_home} {volume_mute} {volume_down} {volume_up} {media_next} {media_prev} {media_stop} "
    "{media_play_pause} {launch_mail} {launch_media} {launch_app1} {launch_app2}";

// AutoIt directives for set 4, with their number sign. #cs and #ce open and close a block comment
// and are the very markers the AutoIt row gives for block comments; #comments-start and
// #comments-end are their long forms. #include and #include-once are two words, since the hyphen
// does not end an entry.
constexpr char kAutoit4[] =
    "#ce #comments-end #comments-start #cs #include #include-once #notrayicon #onautoitstartregister "
    "#requireadmin #region #endregion #forcedef #forceref #ignorefunc #pragma";

// CoffeeScript keywords for set 0. The language has words for what JavaScript writes with signs
// and literals: is and isnt, yes and no, on and off. Its global classes come from
// kJavaScriptBuiltins in set 3, with sets 1 and 2 left empty between them.
constexpr char kCoffeescript0[] =
    "and break by case catch class continue debugger default delete do else extends false finally for if "
    "import in instanceof is isnt loop new no not null of off on or own return super switch then this "
    "throw true try typeof undefined unless until when while yes yield await export from as arguments "
    "eval";

// GDScript keywords for set 0, with the constants PI, TAU, INF and NAN. class and class_name are
// both needed, one for inner classes and one to name the script itself. signal, preload and yield
// are matched wherever they stand as a whole word.
constexpr char kGdscript0[] =
    "if elif else for while match when break continue pass return class class_name extends is in as self "
    "super signal func static const enum var breakpoint preload await yield assert PI TAU INF NAN true "
    "false null and or not";

// Set 1 of GDScript: the built-in types, from bool to Variant, and then global functions such as
// lerp and randi. The two kinds share one style because both go into the same set. Vector types
// come with their integer twins, Vector2 and Vector2i.
constexpr char kGdscript1[] =
    "bool int float String StringName NodePath Vector2 Vector2i Vector3 Vector3i Vector4 Vector4i Rect2 "
    "Rect2i Transform2D Transform3D Plane Quaternion AABB Basis Projection Color RID Object Callable "
    "Signal Dictionary Array PackedByteArray PackedInt32Array PackedInt64Array PackedFloat32Array "
    "PackedFloat64Array PackedStringArray PackedVector2Array PackedVector3Array PackedColorArray "
    "PackedVector4Array Variant abs acos asin atan atan2 ceil clamp cos cosh deg_to_rad ease exp floor "
    "fmod fposmod hash inverse_lerp is_equal_approx is_inf is_instance_valid is_nan lerp lerp_angle log "
    "max min move_toward pow print printerr prints push_error rad_to_deg randf randf_range randi "
    "randi_range randomize remap round seed sign sin sinh smoothstep sqrt str tan tanh typeof weakref "
    "wrap wrapf wrapi len range load char convert";

// Raku keywords for set 0. The upper-case words at the front are phasers, blocks that run at a set
// moment; some have a lower-case namesake with another meaning, such as LAST and last or NEXT and
// next, so case must be kept. Declarators, statements and prefixes such as lazy and hyper follow.
constexpr char kRaku0[] =
    "BEGIN CHECK CONTROL DOC END ENTER FIRST INIT KEEP LAST LEAVE NEXT POST PRE QUIT UNDO CATCH anon "
    "augment but class constant default does else elsif enum for gather given grammar has if import is "
    "last let loop macro method module multi my next no of only our package proto redo regex repeat "
    "require return role rule sub submethod supersede take temp token unit unless until use when where "
    "while with without orwith emit once start supply react whenever done succeed proceed lazy eager "
    "hyper race sink quietly try";

// Raku functions for set 1. Many are used as methods too, as in "@list.elems", and are found by
// the name after the dot. defined and raku at the end are of that kind. first here is a function,
// while FIRST in kRaku0 is a phaser.
constexpr char kRaku1[] =
    "say print put note die warn fail exit sleep slurp spurt open close lines words chars comb split "
    "join map grep first sort reverse elems push pop shift unshift splice append prepend keys values kv "
    "pairs min max minmax sum round floor ceiling sqrt sin cos rand pick roll uc lc tc fc flip trim "
    "chomp chop chr ord sprintf printf gist raku defined";

// Basic Raku types for set 2. The raku lexer splits types over four sets, from simple values here
// to containers, system types and exceptions in kRaku3 to kRaku5, so that a theme can tell them
// apart. A type should go into one of the four.
constexpr char kRaku2[] =
    "Any Mu Cool Int Num Str Bool Rat FatRat Complex Real Numeric Stringy Nil Order Whatever Junction";

// Composite Raku types for set 3: collections, and code objects such as Block and Routine. Sub and
// Method with a capital are classes, whereas sub and method in kRaku0 declare; only the first
// letter separates them.
constexpr char kRaku3[] =
    "Array Hash List Map Seq Range Set Bag Mix SetHash BagHash MixHash Pair Capture Signature Parameter "
    "Block Code Callable Routine Sub Method Submethod Macro Regex Match Iterable Iterator Positional "
    "Associative Buf Blob";

// Raku types for input and output, processes, concurrency and dates, set 4. The double colon is
// part of a name, so IO and IO::Path are different entries and IO does not stand for the whole
// family.
constexpr char kRaku4[] =
    "IO IO::Handle IO::Path IO::Socket IO::Spec Proc Proc::Async Promise Channel Supply Supplier Thread "
    "Lock Semaphore Scheduler Date DateTime Duration Instant Encoding Version Distribution CompUnit "
    "Kernel VM";

// Exception types of Raku for set 5. The X:: names are spelled out one by one, and an exception
// class not listed, even one under X::, keeps the plain style.
constexpr char kRaku5[] =
    "Exception Failure X::AdHoc X::Comp X::Syntax X::TypeCheck X::IO X::OutOfRange Backtrace";

// Raku adverbs for set 6, stored without the colon that introduces them: ":exists" is listed as
// exists. Short and long spellings stand together, such as i with ignorecase and h with hash.
// One-letter entries do no harm to variables, as the set is meant for words after a colon.
constexpr char kRaku6[] =
    "D U a array b c delete e exists f g global h hash i ignorecase ii k kv l m mm nth o ov overlap p "
    "pos r rw s samecase";

// Rust keywords for set 0. self and Self are distinct. union and macro_rules are words with a
// meaning in certain places, and the exclamation mark of "macro_rules!" is not part of the entry.
// From abstract to the end stand mostly words that Rust reserves for later use, so code cannot use
// them as names.
constexpr char kRust0[] =
    "as async await break const continue crate dyn else enum extern false fn for if impl in let loop "
    "match mod move mut pub ref return self Self static struct super trait true type union unsafe use "
    "where while macro_rules abstract become box do macro override priv try typeof unsized virtual yield";

// Primitive Rust types for set 1, each width written out. isize and usize depend on the target and
// are separate words. String is not here but in kRust2, as it is a library type and str is the
// primitive.
constexpr char kRust1[] =
    "bool char str i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize f32 f64 f16 f128";

// Common library names of Rust for set 2: types such as Vec and Arc, the variants Some, None, Ok
// and Err, and traits such as Clone and Send. They are names, not keywords, so user code may
// define its own Result and it will be styled the same.
constexpr char kRust2[] =
    "Option Some None Result Ok Err Box Vec String Rc Arc RefCell Cell Mutex RwLock HashMap HashSet "
    "BTreeMap BTreeSet VecDeque Iterator IntoIterator Default Clone Copy Debug Send Sync Sized";

// D keywords for set 0. The names between double underscores, such as __FILE__ and __traits, are
// tokens the compiler replaces or reads itself, and their capitals are exact. Basic types are in
// kD1 so that they can look different.
constexpr char kD0[] =
    "abstract alias align asm assert auto body break case cast catch class const continue debug default "
    "delegate delete deprecated do else enum export extern false final finally for foreach "
    "foreach_reverse function goto if immutable import in inout interface invariant is lazy macro mixin "
    "module new nothrow null out override package pragma private protected public pure ref return scope "
    "shared static struct super switch synchronized template this throw true try typeid typeof union "
    "unittest version while with __FILE__ __LINE__ __gshared __traits __vector __parameters __MODULE__ "
    "__FUNCTION__ __PRETTY_FUNCTION__ __DATE__";

// Basic types of D for set 1, with the imaginary and complex families (ifloat, cdouble). Each
// unsigned type is a word of its own, ubyte beside byte, since D does not build them with a
// separate unsigned.
constexpr char kD1[] =
    "bool byte ubyte short ushort int uint long ulong cent ucent char wchar dchar float double real "
    "ifloat idouble ireal cfloat cdouble creal void";

// Aliases and library types of D for set 3. They are not keywords: string, for example, is an
// alias for an array of characters. Set 2, which the D lexer uses for documentation words, is
// empty in the row.
constexpr char kD3[] =
    "string wstring dstring size_t ptrdiff_t hash_t noreturn Object";

// Zig keywords for set 0. Primitive types are in kZig1 and literals such as null in kZig2, so this
// list is about declarations, control flow and attributes. Built-in functions start with an at
// sign and are not listed.
constexpr char kZig0[] =
    "addrspace align allowzero and anyframe anytype asm break callconv catch comptime const continue "
    "defer else enum errdefer error export extern fn for if inline linksection noalias noinline "
    "nosuspend opaque or orelse packed pub resume return struct suspend switch test threadlocal try "
    "union unreachable usingnamespace var volatile while";

// Primitive types of Zig for set 1, with the C-compatible ones such as c_int. Zig allows integers
// of any width, but a list can name just some: u8 to u128 are here, and u7 would have to be added
// to match this set.
constexpr char kZig1[] =
    "anyerror anyopaque bool c_char c_int c_long c_longdouble c_longlong c_short c_uint c_ulong "
    "c_ulonglong c_ushort comptime_float comptime_int f16 f32 f64 f80 f128 i8 i16 i32 i64 i128 isize "
    "noreturn type u8 u16 u32 u64 u128 usize void";

// Zig's literal words for set 2, apart from the keywords of kZig0 so that they can have a style of
// their own. undefined marks a value left unset and stands beside null because both are used where
// a value goes.
constexpr char kZig2[] =
    "true false null undefined";

// Nim keywords in one set. Word operators such as shl, div and notin are reserved in Nim and stand
// among the statements, and true and false are added at the end. Types such as int are not in the
// list.
constexpr char kNim0[] =
    "addr and as asm bind block break case cast concept const continue converter defer discard distinct "
    "div do elif else end enum except export finally for from func if import in include interface is "
    "isnot iterator let macro method mixin mod nil not notin object of or out proc ptr raise ref return "
    "shl shr static template try tuple type using var when while xor yield true false";

// Julia keywords for set 0. Julia has two-word forms such as "mutable struct" and "abstract type";
// an entry cannot contain a space, so the parts mutable, struct, abstract and type are listed
// singly and each is coloured by itself. true and false are here too, other constants in kJulia2.
constexpr char kJulia0[] =
    "baremodule begin break catch const continue do else elseif end export false finally for function "
    "global if import let local macro module quote return struct true try using while abstract mutable "
    "primitive type where in";

// Julia types for set 1, concrete ones such as Int64 together with abstract ones such as Real and
// AbstractArray. Parametric types match by the name before the brace: Vector{Int} gives Vector and
// Int, two entries of this list.
constexpr char kJulia1[] =
    "Any Union Nothing Missing Int Int8 Int16 Int32 Int64 Int128 UInt UInt8 UInt16 UInt32 UInt64 UInt128 "
    "Float16 Float32 Float64 BigInt BigFloat Bool Char String SubString Symbol Complex Rational "
    "Irrational Number Real Integer Signed Unsigned AbstractFloat AbstractString AbstractChar Array "
    "Vector Matrix AbstractArray AbstractVector AbstractMatrix Tuple NamedTuple Dict AbstractDict Set "
    "AbstractSet Pair Function Type DataType UnionAll Module Expr Ptr Ref Val Task Channel Exception "
    "ErrorException ArgumentError BoundsError DomainError KeyError MethodError UndefVarError IOStream "
    "IOBuffer Regex";

// Julia's named values for set 2, such as nothing, pi and the sized infinities Inf16 and Inf32.
// nothing is the value and Nothing, in kJulia1, its type; the same holds for missing and Missing.
constexpr char kJulia2[] =
    "nothing missing Inf NaN Inf16 Inf32 NaN16 NaN32 pi im ENV ARGS stdout";

// Julia functions for set 3. An exclamation mark is part of a name and by custom means that the
// argument is changed, so sort and sort! are separate functions and separate entries; the same
// goes for get and get!. Dropping the mark from an entry would lose the changing variant.
constexpr char kJulia3[] =
    "println print show display typeof length size push! pop! append! map filter reduce foldl foldr sum "
    "prod maximum minimum sort sort! collect zip enumerate keys values haskey get get! delete! abs sqrt "
    "exp log sin cos tan round floor ceil div rem mod string parse convert error throw rethrow isempty "
    "first last findfirst findall occursin startswith endswith split join replace uppercase lowercase "
    "strip rand zeros ones fill similar copy deepcopy eltype ndims reshape vcat hcat cat broadcast any "
    "all isnothing ismissing";

// Dart's reserved words for set 0, with await and the literals. Words that Dart treats as keywords
// just in some places are in kDart1, which lets the two groups differ in style.
constexpr char kDart0[] =
    "assert break case catch class const continue default do else enum extends false final finally for "
    "if in is new null rethrow return super switch this throw true try var void while with await";

// Dart's contextual and built-in words for set 1, such as async, get, late and required. Many are
// legal as names of variables or members and are coloured there too. Function has a capital
// because it is the type used in signatures.
constexpr char kDart1[] =
    "abstract as async base covariant deferred dynamic export extension external factory Function get "
    "hide implements import interface late library mixin on operator part required sealed set show "
    "static sync typedef when yield type";

// Library types of Dart for set 3, with set 2 left empty before it. int, double, num and bool are
// lower case yet are ordinary types in Dart and no keywords, which is why they are here and not in
// kDart0.
constexpr char kDart3[] =
    "int double num bool String List Map Set Iterable Iterator Object Null Never Future Stream FutureOr "
    "Duration DateTime Uri RegExp Symbol Type Record Runes StringBuffer BigInt Comparable Error "
    "Exception Pattern Match Sink Enum Uint8List";

// Haskell keywords for set 0, used by both the plain and the literate row. forall, family, foreign
// and qualified belong to extensions or special positions. The literate row differs by its lexer,
// which reads text outside the code as prose.
constexpr char kHaskell0[] =
    "case class data default deriving do else family forall foreign hiding if import in infix infixl "
    "infixr instance let module newtype of qualified then type where";

// Words of foreign import and export declarations for set 1: calling conventions such as ccall,
// then safety words such as unsafe. They mean something in such a declaration alone, which is why
// they are apart from kHaskell0.
constexpr char kHaskell1[] =
    "ccall capi cplusplus dotnet export import interruptible javascript jvm prim safe stdcall unsafe";

// Operators that Haskell reserves, for set 2, separated by spaces like words. The double backslash
// is a single one in the string, the sign that starts a lambda. An operator a program defines is
// built from the same characters but is not equal to any entry, so it stays an ordinary operator.
constexpr char kHaskell2[] =
    ".. : :: = \\ | <- -> @ ~ =>";

// OCaml keywords for set 0 of the row. Word operators on bits, land to lxor with the shifts asl,
// asr and lsr, are included since they are reserved. Modules and types follow in the next two
// sets.
constexpr char kOcaml0[] =
    "and as assert asr begin class constraint do done downto else end exception external false for fun "
    "function functor if in include inherit initializer land lazy let lor lsl lsr lxor match method mod "
    "module mutable new nonrec object of open or private rec sig struct then to true try type val "
    "virtual when while with effect";

// Standard library modules of OCaml for set 1. The entry is the module alone: "List.map" is
// coloured at List. Module names begin with a capital, so list, the type in kOcaml2, is a
// different word.
constexpr char kOcaml1[] =
    "Array Buffer Bytes Char Filename Format Fun Gc Hashtbl Int Int32 Int64 Lazy Lexing List Map Marshal "
    "Option Out_channel In_channel Printexc Printf Queue Random Result Scanf Seq Set Stack String Sys "
    "Unit Uchar Float Bool Either Atomic Domain Mutex Condition Effect Obj Oo Parsing StdLabels "
    "ListLabels ArrayLabels BytesLabels StringLabels MoreLabels Complex Digest Ephemeron Weak Nativeint "
    "Semaphore";

// Basic types of OCaml for set 2. OCaml writes a type after its argument, as in "int list", and
// both words are found here one after the other. format is the type of format strings, while
// Format is a module in kOcaml1.
constexpr char kOcaml2[] =
    "int float bool char string unit list array option ref exn bytes int32 int64 nativeint format lazy_t "
    "result seq";

// Standard ML keywords for set 0. Structures, signatures and functors have their own words here.
// The equality and arrow signs that the language also reserves are not words and are left to the
// lexer.
constexpr char kSml0[] =
    "abstype and andalso as case datatype do else end eqtype exception fn fun functor handle if in "
    "include infix infixr let local nonfix of op open orelse raise rec sharing sig signature struct "
    "structure then type val where while with withtype";

// Constructors and values of Standard ML for set 1: the booleans, nil, ref, the option and the
// order constructors. They are upper case where the language has them so, SOME and LESS, and would
// not match in another case.
constexpr char kSml1[] =
    "true false nil ref SOME NONE LESS GREATER";

// Basic types of Standard ML for set 2. order is the type whose values LESS and GREATER are in
// kSml1, and option the type of SOME and NONE there.
constexpr char kSml2[] =
    "int real string char bool unit list option order exn word array vector substring";

// F# keywords for set 0. Behind the words in use come words the language has set aside, such as
// atomic, process and trait, and the operators asr to mod taken over from ML. A form with an
// exclamation mark such as "let!" is matched through its word, let.
constexpr char kFsharp0[] =
    "abstract and as assert base begin class default delegate do done downcast downto elif else end "
    "exception extern false finally fixed for fun function global if in inherit inline interface "
    "internal lazy let match member module mutable namespace new not null of open or override private "
    "public rec return select sig static struct then to true try type upcast use val void when while "
    "with yield const atomic break checked component constraint constructor continue eager event "
    "external functor include method mixin object parallel process protected pure sealed tailcall trait "
    "virtual volatile asr land lor lsl lsr lxor mod";

// Core functions of F# for set 1, with conversions that share their name with a type, such as int
// and string. Those names are also in kFsharp2; since a list cannot tell a call from an
// annotation, one style wins for both uses.
constexpr char kFsharp1[] =
    "abs acos asin atan atan2 box byte ceil char compare cos cosh decimal defaultArg enum exp failwith "
    "failwithf float float32 floor fst hash id ignore incr decr infinity int int16 int32 int64 "
    "invalidArg invalidOp isNull log log10 max min nan nameof not nullArg printf printfn eprintf "
    "eprintfn sprintf raise ref reraise round sbyte sign sin sinh snd sqrt string tan tanh truncate "
    "typeof typedefof uint16 uint32 uint64 unbox using exit stdin stdout stderr async seq";

// F# types for set 2, abbreviations such as nativeint and obj and generic ones such as option and
// voption. Several, like int and decimal, are conversion functions in kFsharp1 as well.
constexpr char kFsharp2[] =
    "bool byte sbyte int16 uint16 int uint32 int64 uint64 nativeint unativeint char string decimal unit "
    "float32 float double single bigint obj exn list option seq array voption ValueOption Result";

// Erlang's reserved words for set 0, among them the operators div, rem, band and bsl. andalso and
// and are two operators, as the first skips its right side when it can. cond and let are reserved
// although ordinary code has no use for them.
constexpr char kErlang0[] =
    "after and andalso band begin bnot bor bsl bsr bxor case catch cond div end fun if let not of or "
    "orelse receive rem try when xor maybe else";

// Erlang's built-in functions for set 1. The names are long and built from a pattern,
// from_to_target, but each is spelled out because the lookup is on whole words. Calls with a
// module in front, such as "erlang:send", are found by the name after the colon.
constexpr char kErlang1[] =
    "abs apply atom_to_binary atom_to_list binary_to_atom binary_to_list binary_to_term bit_size "
    "byte_size ceil element erase error exit float float_to_list floor garbage_collect get group_leader "
    "halt hd integer_to_list is_alive is_atom is_binary is_bitstring is_boolean is_float is_function "
    "is_integer is_list is_map is_number is_pid is_port is_process_alive is_record is_reference is_tuple "
    "length link list_to_atom list_to_binary list_to_float list_to_integer list_to_pid list_to_tuple "
    "make_ref map_size max min monitor node nodes now open_port pid_to_list port_close port_command "
    "port_connect port_control process_flag process_info processes put register registered round self "
    "setelement size spawn spawn_link spawn_monitor spawn_opt split_binary statistics term_to_binary "
    "throw time tl trunc tuple_size tuple_to_list unlink unregister whereis demonitor disconnect_node "
    "display binary_part iolist_size iolist_to_binary map_get is_map_key binary_to_float "
    "binary_to_integer float_to_binary integer_to_binary list_to_bitstring bitstring_to_list "
    "binary_to_existing_atom list_to_existing_atom check_process_code delete_module purge_module "
    "load_module send unique_integer monotonic_time system_time";

// Preprocessor directives of Erlang for set 2, without the hyphen that starts them in a source:
// "-ifdef" is stored as ifdef. else and if are also reserved words in kErlang0; the hyphen in the
// source tells which set is meant.
constexpr char kErlang2[] =
    "define else endif ifdef ifndef include include_lib undef if elif error warning feature";

constexpr char kErlang3[] =
    "module export import compile vsn on_load behaviour behavior record file author copyright deprecated "
    "spec type opaque callback export_type optional_callbacks dialyzer doc moduledoc nifs";

// EDoc tags for set 4, written in comments after an at sign that is not part of the entry. type
// and spec are in kErlang3 too, where they are attributes in code and not tags in a comment.
constexpr char kErlang4[] =
    "author clear copyright deprecated doc docfile end equiv headerfile hidden private reference see "
    "since spec throws title todo type version returns";

// EDoc macros for set 5, the names used in braces inside a documentation comment, as in "{@link
// ...}". type and version double as tags in kErlang4; the brace before the at sign separates a
// macro from a tag.
constexpr char kErlang5[] =
    "date docRoot link module package section time type version";

// Common Lisp functions and special forms for set 0, mixed since the lisp lexer has one set for
// them. The arithmetic and comparison signs at the front are ordinary function names in Lisp.
// Asterisks and hyphens belong to names, so let and let* are two entries.
constexpr char kLisp0[] =
    "not defun + - * / = < > <= >= princ eval apply funcall quote identity function lambda set setq setf "
    "defmacro gensym make-symbol intern symbol-name symbol-value get getf make-hash-table gethash "
    "remhash maphash make-array aref car cdr cadr first second third rest cons list append reverse last "
    "nth nthcdr member assoc remove length list-length mapc mapcar mapcan nconc delete atom symbolp "
    "numberp boundp null listp consp minusp zerop plusp evenp oddp eq eql equal cond case and or let "
    "let* if progn return do dolist dotimes catch throw error truncate float rem mod min max abs sin cos "
    "tan expt exp sqrt random logand logior logxor lognot defvar defparameter defconstant defclass "
    "defmethod defgeneric defstruct loop when unless flet labels block return-from tagbody "
    "unwind-protect handler-case multiple-value-bind values format print prin1 terpri read";

// Markers used in Lisp parameter lists, such as &optional and &rest, for set 1, with the ampersand
// as part of the word. declare and ignore, which go with parameters, close the list. Scheme uses
// the same lexer but leaves this set empty.
constexpr char kLisp1[] =
    "&allow-other-keys &aux &body &environment &key &optional &rest &whole declare ignore";

// Scheme words for set 0 of the lisp lexer. The signs in a name are part of it: a question mark
// for tests (null?), an exclamation mark for changes (set!), an arrow for conversions
// (list->vector). Cutting an entry at such a sign would make it match nothing.
constexpr char kScheme0[] =
    "define lambda let let* letrec if cond case and or when unless do begin set! quote quasiquote "
    "unquote define-syntax syntax-rules define-record-type delay force call/cc values call-with-values "
    "car cdr cons list append reverse length list-ref memq member assq assoc map for-each apply vector "
    "make-vector vector-ref vector-set! vector-length vector->list list->vector string make-string "
    "string-length string-ref string-append substring string->list list->string string->symbol "
    "symbol->string number->string string->number eq? eqv? equal? null? pair? list? symbol? string? "
    "number? integer? procedure? boolean? char? vector? zero? positive? negative? odd? even? not + - * / "
    "= < > <= >= abs quotient remainder modulo min max display newline write read error";

// Clojure functions, macros and special forms for set 0 of the lisp lexer. Names that act on
// references end in an exclamation mark, as swap! does, and tests in a question mark. Arithmetic
// signs are functions here as in the other Lisp lists. The row gives no block comment markers.
constexpr char kClojure0[] =
    "def defn defmacro defmethod defprotocol defrecord fn let loop recur if if-let when when-let cond "
    "case do doseq dotimes for while try catch finally throw quote var ns require import use new set! "
    "and or not nil? some? true? false? map filter reduce remove first rest next cons conj assoc dissoc "
    "get get-in assoc-in update update-in keys vals count seq vec vector list hash-map hash-set set "
    "sorted-map into concat apply partial comp identity str println print prn pr format range repeat "
    "take drop take-while drop-while partition group-by sort sort-by reverse distinct frequencies merge "
    "select-keys contains? empty? every? some nth last atom deref swap! reset! ref dosync alter send "
    "future promise delay force lazy-seq mapcat keep iterate zipmap max min inc dec + - * / = < > <= >= "
    "mod rem";

// Clojure's literals for set 1, the set that holds parameter markers in the Lisp row. What a set
// means is up to each row, within the one style the lexer gives it.
constexpr char kClojure1[] =
    "nil true false";

// Fortran keywords for set 0 of the free form and the fixed form row. Fortran ignores case and the
// lexer lowers its words. The language lets closing words be written together or apart: enddo is
// an entry, and "end do" is matched as end and do, both of which are listed too.
constexpr char kFortran0[] =
    "allocatable allocate assign assignment associate asynchronous backspace bind block blockdata call "
    "case character class close codimension common complex concurrent contains contiguous continue "
    "critical cycle data deallocate decimal default deferred dimension do double doubleprecision "
    "elemental else elseif elsewhere end endassociate endblock endblockdata endcritical enddo endenum "
    "endfile endforall endfunction endif endinterface endmodule endprocedure endprogram endselect "
    "endsubmodule endsubroutine endtype endwhere entry enum enumerator equivalence error exit extends "
    "external file final flush forall format function generic go goto if images implicit import impure "
    "in include inout integer intent interface intrinsic is kind len lock logical memory module name "
    "namelist non_intrinsic non_overridable none nopass nullify only open operator optional out "
    "parameter pass pause pointer precision print private procedure program protected public pure read "
    "real recl recursive result return rewind save select sequence sequential sign size stat status stop "
    "submodule subroutine sync target then to type unformatted unit unlock use value volatile wait where "
    "while write position";

// Intrinsic procedures of Fortran for set 1 of both Fortran rows. Families are written out, such
// as iall, iand and iany, or the bessel_ functions with order 0, 1 and n. size, sign and real are
// in kFortran0 also, as they are keywords or specifiers in other positions.
constexpr char kFortran1[] =
    "abs achar acos acosh adjustl adjustr aimag aint all allocated anint any asin asinh associated atan "
    "atan2 atanh atomic_add atomic_and atomic_cas atomic_define atomic_fetch_add atomic_fetch_and "
    "atomic_fetch_or atomic_fetch_xor atomic_or atomic_ref atomic_xor bessel_j0 bessel_j1 bessel_jn "
    "bessel_y0 bessel_y1 bessel_yn bge bgt bit_size ble blt btest ceiling char cmplx co_broadcast co_max "
    "co_min co_reduce co_sum command_argument_count conjg cos cosh count cpu_time cshift date_and_time "
    "dble digits dim dot_product dprod dshiftl dshiftr eoshift epsilon erf erfc erfc_scaled event_query "
    "execute_command_line exp exponent extends_type_of findloc floor fraction gamma get_command "
    "get_command_argument get_environment_variable huge hypot iachar iall iand iany ibclr ibits ibset "
    "ichar ieor image_index index int ior iparity is_contiguous is_iostat_end is_iostat_eor ishft ishftc "
    "kind lbound lcobound leadz len len_trim lge lgt lle llt log log10 log_gamma logical maskl maskr "
    "matmul max maxexponent maxloc maxval merge merge_bits min minexponent minloc minval mod modulo "
    "move_alloc mvbits nearest new_line nint norm2 not null num_images out_of_range pack parity popcnt "
    "poppar precision present product radix random_init random_number random_seed range rank real reduce "
    "repeat reshape rrspacing same_type_as scale scan selected_char_kind selected_int_kind "
    "selected_real_kind set_exponent shape shifta shiftl shiftr sign sin sinh size spacing spread sqrt "
    "storage_size sum system_clock tan tanh this_image tiny trailz transfer transpose trim ubound "
    "ucobound unpack verify";

// Ada's reserved words in a single set. Ada ignores case, and the list is in lower case. The
// predefined types such as Integer are not reserved in Ada and so are not here; parts of compound
// forms, "and then" or "or else", are matched word by word.
constexpr char kAda0[] =
    "abort abs abstract accept access aliased all and array at begin body case constant declare delay "
    "delta digits do else elsif end entry exception exit for function generic goto if in interface is "
    "limited loop mod new not null of or others out overriding package parallel pragma private procedure "
    "protected raise range record rem renames requeue return reverse select separate some subtype "
    "synchronized tagged task terminate then type until use when while with xor";

// COBOL words for set 0: divisions, sections and the paragraphs of the identification division,
// the words that start in the left area of a line. Hyphens are part of COBOL names, so
// working-storage is one word while "working-storage section" is two entries side by side.
constexpr char kCobol0[] =
    "identification environment data procedure division section program-id author installation "
    "date-written date-compiled security configuration input-output file working-storage linkage "
    "local-storage screen report declaratives end fd sd";

// COBOL verbs for set 1 with their closing forms: perform and end-perform, read and end-read. From
// else on stand the words that connect the parts of a statement, such as giving, until and "not on
// size error", each part entered singly.
constexpr char kCobol1[] =
    "accept add alter call cancel close compute continue delete display divide entry evaluate exit "
    "generate go goback if initialize initiate inspect invoke merge move multiply open perform read "
    "release return rewrite search set sort start stop string subtract suppress terminate unstring use "
    "write end-accept end-add end-call end-compute end-delete end-display end-divide end-evaluate end-if "
    "end-multiply end-perform end-read end-return end-rewrite end-search end-start end-string "
    "end-subtract end-unstring end-write else when then not on size error overflow exception invalid key "
    "at copy replace by giving into from to until";

// The remaining reserved words of COBOL for set 2, which style clauses and values. Figurative
// constants have several equal spellings, zero, zeros and zeroes or space and spaces, and each
// needs its entry. comp-1 to comp-5 are storage forms of numbers, again one word each.
constexpr char kCobol2[] =
    "access address advancing after aligned all allocate alphabet alphabetic alphabetic-lower "
    "alphabetic-upper alphanumeric alphanumeric-edited also alternate and any are area areas as "
    "ascending assign before binary bit blank block boolean character characters class code code-set "
    "collating column comma common communication comp comp-1 comp-2 comp-3 comp-4 comp-5 computational "
    "condition constant contains content control controls converting corr corresponding count crt "
    "currency cursor date day day-of-week debugging decimal-point default delimited delimiter depending "
    "descending detail down duplicates dynamic end-of-file enter equal escape every exclusive external "
    "false filler final first footing for format free function global group heading high-value "
    "high-values i-o i-o-control in index indexed indicate inherits initial input interface is just "
    "justified label last leading left length less limit limits line line-counter lines linage "
    "linage-counter lock low-value low-values memory minus mode modules multiple native negative next no "
    "null number numeric numeric-edited object-computer occurs of off omitted optional or order "
    "organization other output packed-decimal padding page page-counter pic picture plus pointer "
    "position positive previous printing program purge quote quotes random record records recursive "
    "redefines reel reference references relative remainder removal renames required reserve reset "
    "reverse rewind right rounded run same segment select self send sentence separate sequence "
    "sequential sign source source-computer space spaces special-names standard status sum symbolic sync "
    "synchronized table tallying tape test text through thru time top trailing true type unit unlock up "
    "upon usage using value values with words zero zeroes zeros";

// Pascal words in one set, as the row fills no other. Reserved words come first with directives
// such as cdecl and override among them, then from integer on the predefined types and the values
// true, false, self and result, then further dialect words. So a type and a statement look alike
// in Pascal.
constexpr char kPascal0[] =
    "absolute abstract and array as asm assembler automated begin case cdecl class const constructor "
    "contains default destructor dispid dispinterface div do downto dynamic else end except export "
    "exports external far file final finalization finally for forward function goto helper if "
    "implementation implements in index inherited initialization inline interface is label library "
    "message mod name near nil nodefault not object of on operator or out overload override package "
    "packed pascal platform private procedure program property protected public published raise read "
    "readonly record register reintroduce repeat requires resourcestring safecall sealed set shl shr "
    "static stdcall stored strict string then threadvar to try type unit unsafe until uses var varargs "
    "virtual while with write writeonly xor integer cardinal shortint smallint longint int64 uint64 byte "
    "word longword char widechar ansichar boolean real single double extended currency pointer pchar "
    "variant ansistring widestring unicodestring shortstring true false self result exit break continue "
    "specialize generic experimental deprecated reference winapi nativeint nativeuint qword dword comp "
    "real48 text textfile olevariant utf8string rawbytestring pwidechar pansichar otherwise bitpacked "
    "interrupt";

// Smalltalk messages that act as control structures. They are no keywords of the language but
// selectors, so the colons belong to them. A message with two parts is listed whole,
// ifTrue:ifFalse: in both orders, along with each part by itself. whileTrue exists with and
// without an argument and so with and without the colon.
constexpr char kSmalltalk0[] =
    "ifTrue: ifFalse: ifTrue:ifFalse: ifFalse:ifTrue: whileTrue: whileFalse: whileTrue whileFalse ifNil: "
    "ifNotNil: and: or: to:do: timesRepeat: repeat";

// Eiffel keywords for set 0 in lower case, with the predefined names current, result, precursor,
// true and false, and the type tuple. Words of contracts, require, ensure, invariant and variant,
// are ordinary keywords here.
constexpr char kEiffel0[] =
    "across agent alias all and as assign attribute check class convert create debug deferred do else "
    "elseif end ensure expanded export external feature from frozen if implies inherit inspect invariant "
    "like local loop not note obsolete old once only or redefine rename require rescue retry select "
    "separate some then undefine until variant when xor attached detachable current false precursor "
    "result true tuple void";

// Modula-2 reserved words for set 0. They are upper case because the language respects case and
// reserves them in that form alone; begin in lower case is a free name. Words for exceptions,
// EXCEPT, FINALLY and RETRY, are included.
constexpr char kModula20[] =
    "AND ARRAY BEGIN BY CASE CONST DEFINITION DIV DO ELSE ELSIF END EXCEPT EXIT EXPORT FINALLY FOR "
    "FORWARD FROM IF IMPLEMENTATION IMPORT IN LOOP MOD MODULE NOT OF OR PACKEDSET POINTER PROCEDURE "
    "QUALIFIED RECORD REM REPEAT RETRY RETURN SET THEN TO TYPE UNTIL VAR WHILE WITH";

// Modula-2's predefined identifiers for set 1: types such as CARDINAL, functions such as HIGH and
// ORD, and the constants TRUE, FALSE and NIL. They are upper case as well, but a program may
// redefine them, unlike the words of kModula20.
constexpr char kModula21[] =
    "ABS ADR BITSET BOOLEAN CAP CARDINAL CHAR CHR CMPLX COMPLEX DEC DISPOSE EXCL FALSE FLOAT HALT HIGH "
    "IM INC INCL INT INTEGER LENGTH LFLOAT LONGCARD LONGCOMPLEX LONGINT LONGREAL MAX MIN NEW NIL ODD ORD "
    "PROC PROTECTION RE REAL SIZE TRUE TRUNC VAL";

// Control words of Forth for set 0. Signs are letters in Forth, where a space is all that ends a
// word: ?do, +loop and ?leave are entries of their own beside do, loop and leave. A list separated
// by spaces fits that rule exactly.
constexpr char kForth0[] =
    "if else then begin while repeat until again do ?do loop +loop leave unloop exit case of endof "
    "endcase recurse ?leave";

// Ordinary Forth words for set 1: stack moves, memory access, arithmetic and output. Many are made
// of signs, such as @, !, >r and 2@, and a bare comma or dot is a word too. Missing one space
// between two of them would turn both into one unknown word.
constexpr char kForth1[] =
    "dup drop swap over rot -rot nip tuck pick roll 2dup 2drop ?dup depth >r r> r@ @ ! c@ c! +! 2@ 2! "
    "here allot , c, align aligned cells cell+ chars char+ emit type cr space spaces key accept . u. .r "
    "base decimal hex and or xor invert negate abs min max mod /mod */ */mod 1+ 1- 2* 2/ lshift rshift = "
    "< > 0= 0< u< execute fill move";

// Forth words that define other words, for set 2. The colon and semicolon around a definition lead
// the list; variable, constant and create follow. +field and begin-structure define records. The
// word that is being defined comes next in the source and is not covered here.
constexpr char kForth2[] =
    ": ; :noname constant variable value 2constant 2variable create does> defer is to buffer: fvariable "
    "fconstant field: +field begin-structure end-structure";

// Forth words that take the next word as their argument, for set 3, such as postpone, char and the
// tick. Set 4 is reserved by the lexer for words with two arguments and is empty in the row.
constexpr char kForth3[] =
    "char [char] postpone ['] ' [compile] forget marker include";

// Forth words that begin a string, for set 5. After the escapes are removed the entries are s",
// .", c", abort", s\" and .(, so the quotation mark is part of the word and needs its backslash
// here. The text up to the closing sign is then read as a string.
constexpr char kForth5[] =
    "s\" .\" c\" abort\" s\\\" .(";

// Verilog and SystemVerilog keywords for set 0; one row serves .v and .sv files, so a
// SystemVerilog word such as class or unique is coloured in plain Verilog too. Gates such as nand
// and strengths such as pull0 are reserved words of the language. Data types are split off into
// kVerilog1.
constexpr char kVerilog0[] =
    "always always_comb always_ff always_latch and assert assign assume automatic before begin bind bins "
    "binsof break buf bufif0 bufif1 case casex casez cell chandle checker class clocking cmos config "
    "const constraint context continue cover covergroup coverpoint cross deassign default defparam "
    "design disable dist do edge else end endcase endchecker endclass endclocking endconfig endfunction "
    "endgenerate endgroup endinterface endmodule endpackage endprimitive endprogram endproperty "
    "endspecify endsequence endtable endtask enum event eventually expect export extends extern final "
    "first_match for force foreach forever fork forkjoin function generate genvar global highz0 highz1 "
    "if iff ifnone ignore_bins illegal_bins implements implies import incdir include initial inout input "
    "inside instance interconnect interface intersect join join_any join_none large let liblist library "
    "local localparam macromodule matches medium modport module nand negedge nettype new nexttime nmos "
    "nor noshowcancelled not notif0 notif1 null or output package packed parameter pmos posedge "
    "primitive priority program property protected pull0 pull1 pulldown pullup pulsestyle_ondetect "
    "pulsestyle_onevent pure rand randc randcase randsequence rcmos ref reject_on release repeat "
    "restrict return rnmos rpmos rtran rtranif0 rtranif1 s_always s_eventually s_nexttime s_until "
    "s_until_with scalared sequence showcancelled signed small soft solve specify specparam static "
    "strong strong0 strong1 struct super supply0 supply1 sync_accept_on sync_reject_on table tagged task "
    "this throughout timeprecision timeunit tran tranif0 tranif1 tri tri0 tri1 triand trior trireg type "
    "typedef union unique unique0 unsigned until until_with untyped use uwire var vectored virtual wait "
    "wait_order wand weak weak0 weak1 while wildcard with within wor xnor xor accept_on randomize";

// Data types of Verilog for set 1, including the net type wire and the SystemVerilog types logic,
// bit and byte. Other net types, tri and wand for example, are in kVerilog0, so wire alone has the
// type style.
constexpr char kVerilog1[] =
    "bit byte int integer logic longint real realtime reg shortint shortreal string time wire void";

// System tasks and functions of Verilog for set 2. The dollar sign is part of the name and may
// also stand inside it, as in $test$plusargs, which is one entry. Files, formatting, simulation
// control, mathematics and assertions are covered.
constexpr char kVerilog2[] =
    "$display $write $strobe $monitor $monitoron $monitoroff $fdisplay $fwrite $fstrobe $fmonitor $fopen "
    "$fclose $fgetc $fgets $fscanf $fread $fseek $ftell $feof $ferror $fflush $rewind $sscanf $sformat "
    "$sformatf $swrite $readmemb $readmemh $writememb $writememh $finish $stop $exit $time $stime "
    "$realtime $timeformat $random $urandom $urandom_range $dist_uniform $dist_normal $bits $signed "
    "$unsigned $clog2 $countones $onehot $onehot0 $isunknown $size $left $right $low $high $cast "
    "$typename $rtoi $itor $realtobits $bitstoreal $ln $log10 $exp $sqrt $pow $floor $ceil $sin $cos "
    "$tan $asin $acos $atan $fatal $error $warning $info $dumpfile $dumpvars $dumpon $dumpoff $dumpall "
    "$assertoff $asserton $test$plusargs $value$plusargs $past $rose $fell $stable $changed";

// VHDL keywords for set 0. The word operators are in this list too, although kVhdl1 repeats them
// as operators, and range is both a keyword here and an attribute in kVhdl2. VHDL ignores case,
// and the six lists are in lower case.
constexpr char kVhdl0[] =
    "abs access after alias all and architecture array assert attribute begin block body buffer case "
    "component configuration constant context default downto else elsif end entity exit file for force "
    "function generate generic group if impure in inertial inout is label library literal loop map mod "
    "nand new next nor not null of on open or others out package port procedure process protected pure "
    "range record reject release rem report return rol ror select severity shared signal sla sll sra srl "
    "subtype then to transport type unaffected units until use variable wait when while with xnor xor";

// VHDL's word operators for set 1. Each of them is also in kVhdl0, so a word removed from one of
// the two lists is still known through the other.
constexpr char kVhdl1[] =
    "abs and mod nand nor not or rem rol ror sla sll sra srl xnor xor";

// VHDL attributes for set 2, the names that follow a tick, as in "clk'event". The tick is not part
// of the entry. Common words such as left, high and value are here for that use, and a signal with
// such a name is coloured the same.
constexpr char kVhdl2[] =
    "left right low high ascending image value pos val succ pred leftof rightof base range reverse_range "
    "length delayed stable quiet transaction event active last_event last_active last_value driving "
    "driving_value simple_name path_name instance_name";

// Functions from VHDL's standard packages for set 3: file access, conversions and edge detection.
// to_stdlogicvector and conv_std_logic_vector come from different packages with different habits
// of naming, so both styles are listed.
constexpr char kVhdl3[] =
    "now readline read writeline write endfile resolved to_bit to_bitvector to_stdulogic "
    "to_stdlogicvector to_stdulogicvector is_x rising_edge falling_edge shift_left shift_right "
    "rotate_left rotate_right resize to_integer to_unsigned to_signed std_match conv_integer "
    "conv_unsigned conv_signed conv_std_logic_vector to_hstring to_ostring to_string minimum maximum";

// Libraries and packages of VHDL for set 4. They are found one part at a time: in
// "ieee.numeric_std.all" the first two words are entries here and all is a keyword in kVhdl0. work
// is the name for the current library.
constexpr char kVhdl4[] =
    "std ieee work standard textio std_logic_1164 std_logic_arith std_logic_misc std_logic_signed "
    "std_logic_textio std_logic_unsigned numeric_bit numeric_std math_complex math_real vital_primitives "
    "vital_timing env fixed_pkg float_pkg";

// VHDL types for set 5, those of the language and those of the standard packages. std_logic and
// std_ulogic are two types, resolved and unresolved, and each has its vector form as a separate
// word. line and text belong to file output.
constexpr char kVhdl5[] =
    "boolean bit character severity_level integer real time delay_length natural positive string "
    "bit_vector file_open_kind file_open_status line text side width std_ulogic std_ulogic_vector "
    "std_logic std_logic_vector x01 x01z ux01 ux01z unsigned signed boolean_vector integer_vector "
    "real_vector time_vector sfixed ufixed float";

// General x86 instructions for set 0 of the asm row. Synonyms for the same operation are all
// listed, as sources use any of them: je and jz, or setb, setc and setnae. movsd and cmpsd are
// missing here since they also name SSE2 instructions and are entered once, in
// kX86ExtendedInstructions. kGasInstructions starts with a copy of this list.
constexpr char kX86Instructions[] =
    "aaa aad aam aas adc adcx add adox and andn arpl bextr blsi blsmsk blsr bound bsf bsr bswap bt btc "
    "btr bts bzhi call cbw cdq cdqe clac clc cld cldemote clflush clflushopt cli clts clwb cmc cmp cmps "
    "cmpsb cmpsw cmpsq cmpxchg cmpxchg8b cmpxchg16b cpuid cqo crc32 cwd cwde daa das dec div enter hlt "
    "idiv imul in inc ins insb insd insw int int3 into invd invlpg invpcid iret iretd iretq jcxz jecxz "
    "jrcxz jmp lahf lar lds lea leave les lfence lfs lgdt lgs lidt lldt lmsw lock lods lodsb lodsd lodsq "
    "lodsw loop loope loopne loopnz loopz lsl lss ltr lzcnt mfence monitor mov movbe movs movsb movsq "
    "movsw movsx movsxd movzx mul mulx mwait neg nop not or out outs outsb outsd outsw pause pdep pext "
    "pop popa popad popcnt popf popfd popfq prefetch prefetchw push pusha pushad pushf pushfd pushfq rcl "
    "rcr rdfsbase rdgsbase rdmsr rdpid rdpmc rdrand rdseed rdtsc rdtscp rep repe repne repnz repz ret "
    "retf retn rol ror rorx rsm sahf sal sar sarx sbb scas scasb scasd scasq scasw sfence sgdt shl shld "
    "shlx shr shrd shrx sidt sldt smsw stac stc std sti stos stosb stosd stosq stosw str sub swapgs "
    "syscall sysenter sysexit sysret test tzcnt ud0 ud1 ud2 verr verw wait wbinvd wrfsbase wrgsbase "
    "wrmsr xabort xadd xbegin xchg xend xgetbv xlat xlatb xor xrstor xsave xsaveopt xsetbv xtest cmova "
    "cmovae cmovb cmovbe cmovc cmove cmovg cmovge cmovl cmovle cmovna cmovnae cmovnb cmovnbe cmovnc "
    "cmovne cmovng cmovnge cmovnl cmovnle cmovno cmovnp cmovns cmovnz cmovo cmovp cmovpe cmovpo cmovs "
    "cmovz ja jae jb jbe jc je jg jge jl jle jna jnae jnb jnbe jnc jne jng jnge jnl jnle jno jnp jns jnz "
    "jo jp jpe jpo js jz seta setae setb setbe setc sete setg setge setl setle setna setnae setnb setnbe "
    "setnc setne setng setnge setnl setnle setno setnp setns setnz seto setp setpe setpo sets setz "
    "endbr32 endbr64 rdpkru wrpkru serialize hreset uiret clui stui testui";

// Instructions of the x87 floating-point unit, set 1 of both the asm and the GNU as row. The names
// with fn, such as fninit, are the forms that do not wait for a pending exception. One list serves
// both rows, so an edit changes both syntaxes.
constexpr char kX86FpuInstructions[] =
    "f2xm1 fabs fadd faddp fbld fbstp fchs fclex fcmovb fcmovbe fcmove fcmovnb fcmovnbe fcmovne fcmovnu "
    "fcmovu fcom fcomi fcomip fcomp fcompp fcos fdecstp fdisi fdiv fdivp fdivr fdivrp feni ffree ffreep "
    "fiadd ficom ficomp fidiv fidivr fild fimul fincstp finit fist fistp fisttp fisub fisubr fld fld1 "
    "fldcw fldenv fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp fnclex fndisi fneni fninit fnop "
    "fnsave fnstcw fnstenv fnstsw fpatan fprem fprem1 fptan frndint frstor fsave fscale fsetpm fsin "
    "fsincos fsqrt fst fstcw fstenv fstp fstsw fsub fsubp fsubr fsubrp ftst fucom fucomi fucomip fucomp "
    "fucompp fwait fxam fxch fxrstor fxsave fxtract fyl2x fyl2xp1";

// x86 registers for set 2 of the asm row, each part of a register by its own name: al, ax, eax and
// rax are four words. The numbered ones are written out, up to zmm31 and tmm7. kGasRegisters is
// the same list with a percent sign before each name, so a new register goes into both.
constexpr char kX86Registers[] =
    "al ah bl bh cl ch dl dh sil dil bpl spl ax bx cx dx si di bp sp eax ebx ecx edx esi edi ebp esp rax "
    "rbx rcx rdx rsi rdi rbp rsp r8 r8b r8w r8d r9 r9b r9w r9d r10 r10b r10w r10d r11 r11b r11w r11d r12 "
    "r12b r12w r12d r13 r13b r13w r13d r14 r14b r14w r14d r15 r15b r15w r15d cs ds es fs gs ss ip eip "
    "rip cr0 cr2 cr3 cr4 cr8 dr0 dr1 dr2 dr3 dr6 dr7 st0 st1 st2 st3 st4 st5 st6 st7 mm0 mm1 mm2 mm3 mm4 "
    "mm5 mm6 mm7 xmm0 xmm1 xmm2 xmm3 xmm4 xmm5 xmm6 xmm7 xmm8 xmm9 xmm10 xmm11 xmm12 xmm13 xmm14 xmm15 "
    "xmm16 xmm17 xmm18 xmm19 xmm20 xmm21 xmm22 xmm23 xmm24 xmm25 xmm26 xmm27 xmm28 xmm29 xmm30 xmm31 "
    "ymm0 ymm1 ymm2 ymm3 ymm4 ymm5 ymm6 ymm7 ymm8 ymm9 ymm10 ymm11 ymm12 ymm13 ymm14 ymm15 ymm16 ymm17 "
    "ymm18 ymm19 ymm20 ymm21 ymm22 ymm23 ymm24 ymm25 ymm26 ymm27 ymm28 ymm29 ymm30 ymm31 zmm0 zmm1 zmm2 "
    "zmm3 zmm4 zmm5 zmm6 zmm7 zmm8 zmm9 zmm10 zmm11 zmm12 zmm13 zmm14 zmm15 zmm16 zmm17 zmm18 zmm19 "
    "zmm20 zmm21 zmm22 zmm23 zmm24 zmm25 zmm26 zmm27 zmm28 zmm29 zmm30 zmm31 k0 k1 k2 k3 k4 k5 k6 k7 "
    "bnd0 bnd1 bnd2 bnd3 st tmm0 tmm1 tmm2 tmm3 tmm4 tmm5 tmm6 tmm7";

// Assembler directives for set 3 of the asm row. Two families are mixed: the dotted ones and words
// such as proc and assume on one side, and resb, times, istruc and bits, which belong to NASM, on
// the other. Data words such as db and dq serve both.
constexpr char kAsm3[] =
    ".186 .286 .286c .286p .287 .386 .386c .386p .387 .486 .486p .586 .586p .686 .686p .8086 .8087 "
    ".alpha .break .code .const .continue .cref .data .data? .dosseg .else .elseif .endif .endw .err "
    ".err1 .err2 .errb .errdef .errdif .errdifi .erre .erridn .erridni .errnb .errndef .errnz .exit "
    ".fardata .fardata? .if .k3d .lall .lfcond .list .listall .listif .listmacro .listmacroall .mmx "
    ".model .nocref .nolist .nolistif .nolistmacro .radix .repeat .sall .seq .sfcond .stack .startup "
    ".tfcond .type .until .untilcxz .while .xall .xcref .xlist .xmm .allocstack .endprolog .pushframe "
    ".pushreg .savereg .savexmm128 .setframe .safeseh alias align assume catstr comm comment db dd df dq "
    "dt dw echo else elseif elseif1 elseif2 elseifb elseifdef elseifdif elseifdifi elseife elseifidn "
    "elseifidni elseifnb elseifndef end endif endm endp ends equ even exitm extern externdef extrn for "
    "forc goto group if if1 if2 ifb ifdef ifdif ifdifi ife ifidn ifidni ifnb ifndef include includelib "
    "instr invoke irp irpc label local macro name option org page popcontext proc proto public purge "
    "pushcontext record repeat rept segment sizestr struc struct substr subtitle subttl textequ title "
    "typedef union while resb resw resd resq rest reso resy resz times incbin default global common cpu "
    "absolute bits use16 use32 use64 section istruc iend at sectalign warning dword byte word qword "
    "tbyte fword sbyte sword sdword real4 real8 real10 oword ymmword zmmword mmword xmmword endstruc "
    "import export library module uppercase osabi float do dy dz ddq .no87 .fpo alignb map pragma dup";

// Words that appear as operands of directives, for set 4: distances, sizes, languages and segment
// attributes. $ is the current address, and @b and @f are the nearest anonymous labels backward
// and forward. Sizes such as dword are in kAsm3 as well; the lexer asks that set first.
constexpr char kAsm4[] =
    "$ ? @b @f addr basic byte c carry? dword far far16 fortran fword near near16 overflow? parity? "
    "pascal qword real4 real10 real8 sbyte sdword sign? stdcall sword syscall tbyte vararg word zero? "
    "flat near32 far32 abs all assumes casemap common compact cpu epilogue error export forceframe huge "
    "language large listing medium memory none noreadonly noscoped nothing para private prologue radix "
    "readonly req scoped tiny use16 use32 uses ptr offset seg rel nosplit frame";

// Vector and cryptographic instructions, set 5 of both the asm and the GNU as row: MMX and SSE
// names first, then the AVX forms, most of them the same names with a leading v, then the fused
// multiply-add families. The operand order is part of those names, so 132, 213 and 231 are
// separate words.
constexpr char kX86ExtendedInstructions[] =
    "paddb paddw paddd paddq paddsb paddsw paddusb paddusw psubb psubw psubd psubq psubsb psubsw psubusb "
    "psubusw pmullw pmulhw pmulhuw pmuludq pmulld pmuldq pmulhrsw pmaddwd pmaddubsw pand pandn por pxor "
    "pcmpeqb pcmpeqw pcmpeqd pcmpeqq pcmpgtb pcmpgtw pcmpgtd pcmpgtq psllw pslld psllq psrlw psrld psrlq "
    "psraw psrad pslldq psrldq packsswb packssdw packuswb packusdw punpckhbw punpckhwd punpckhdq "
    "punpckhqdq punpcklbw punpcklwd punpckldq punpcklqdq pavgb pavgw pmaxsb pmaxsw pmaxsd pmaxub pmaxuw "
    "pmaxud pminsb pminsw pminsd pminub pminuw pminud psadbw pshufb pshufd pshufhw pshuflw pabsb pabsw "
    "pabsd psignb psignw psignd phaddw phaddd phaddsw phsubw phsubd phsubsw palignr pextrb pextrw pextrd "
    "pextrq pinsrb pinsrw pinsrd pinsrq pmovmskb pmovsxbw pmovsxbd pmovsxbq pmovsxwd pmovsxwq pmovsxdq "
    "pmovzxbw pmovzxbd pmovzxbq pmovzxwd pmovzxwq pmovzxdq ptest pblendw pblendvb mpsadbw phminposuw "
    "pcmpestri pcmpestrm pcmpistri pcmpistrm pclmulqdq movd movq movdqa movdqu maskmovdqu movntdq "
    "movntdqa emms movdq2q movq2dq maskmovq pshufw movntq addps addss addpd addsd subps subss subpd "
    "subsd mulps mulss mulpd mulsd divps divss divpd divsd minps minss minpd minsd maxps maxss maxpd "
    "maxsd sqrtps sqrtss sqrtpd sqrtsd cmpps cmpss cmppd cmpsd rcpps rcpss rsqrtps rsqrtss andps andpd "
    "andnps andnpd orps orpd xorps xorpd comiss comisd ucomiss ucomisd movaps movups movapd movupd movss "
    "movsd movlps movhps movlpd movhpd movhlps movlhps movmskps movmskpd movntps movntpd movddup "
    "movshdup movsldup shufps shufpd unpckhps unpckhpd unpcklps unpcklpd cvtdq2pd cvtdq2ps cvtpd2dq "
    "cvtpd2ps cvtps2dq cvtps2pd cvtsd2si cvtsd2ss cvtsi2sd cvtsi2ss cvtss2sd cvtss2si cvttpd2dq "
    "cvttps2dq cvttsd2si cvttss2si addsubps addsubpd haddps haddpd hsubps hsubpd lddqu blendps blendpd "
    "blendvps blendvpd dpps dppd insertps extractps roundps roundpd roundss roundsd ldmxcsr stmxcsr "
    "cvtpd2pi cvtpi2pd cvtpi2ps cvtps2pi cvttpd2pi cvttps2pi prefetchnta prefetcht0 prefetcht1 "
    "prefetcht2 aesenc aesenclast aesdec aesdeclast aesimc aeskeygenassist sha1rnds4 sha1nexte sha1msg1 "
    "sha1msg2 sha256rnds2 sha256msg1 sha256msg2 vpaddb vpaddw vpaddd vpaddq vpaddsb vpaddsw vpaddusb "
    "vpaddusw vpsubb vpsubw vpsubd vpsubq vpsubsb vpsubsw vpsubusb vpsubusw vpmullw vpmulhw vpmulhuw "
    "vpmuludq vpmulld vpmuldq vpmulhrsw vpmaddwd vpmaddubsw vpand vpandn vpor vpxor vpcmpeqb vpcmpeqw "
    "vpcmpeqd vpcmpeqq vpcmpgtb vpcmpgtw vpcmpgtd vpcmpgtq vpsllw vpslld vpsllq vpsrlw vpsrld vpsrlq "
    "vpsraw vpsrad vpslldq vpsrldq vpacksswb vpackssdw vpackuswb vpackusdw vpunpckhbw vpunpckhwd "
    "vpunpckhdq vpunpckhqdq vpunpcklbw vpunpcklwd vpunpckldq vpunpcklqdq vpavgb vpavgw vpmaxsb vpmaxsw "
    "vpmaxsd vpmaxub vpmaxuw vpmaxud vpminsb vpminsw vpminsd vpminub vpminuw vpminud vpsadbw vpshufb "
    "vpshufd vpshufhw vpshuflw vpabsb vpabsw vpabsd vpsignb vpsignw vpsignd vphaddw vphaddd vphaddsw "
    "vphsubw vphsubd vphsubsw vpalignr vpextrb vpextrw vpextrd vpextrq vpinsrb vpinsrw vpinsrd vpinsrq "
    "vpmovmskb vpmovsxbw vpmovsxbd vpmovsxbq vpmovsxwd vpmovsxwq vpmovsxdq vpmovzxbw vpmovzxbd vpmovzxbq "
    "vpmovzxwd vpmovzxwq vpmovzxdq vptest vpblendw vpblendvb vmpsadbw vphminposuw vpcmpestri vpcmpestrm "
    "vpcmpistri vpcmpistrm vmovd vmovq vmovdqa vmovdqu vmaskmovdqu vmovntdq vaddps vaddss vaddpd vaddsd "
    "vsubps vsubss vsubpd vsubsd vmulps vmulss vmulpd vmulsd vdivps vdivss vdivpd vdivsd vminps vminss "
    "vminpd vminsd vmaxps vmaxss vmaxpd vmaxsd vsqrtps vsqrtss vsqrtpd vsqrtsd vcmpps vcmpss vcmppd "
    "vcmpsd vrcpps vrcpss vrsqrtps vrsqrtss vandps vandpd vandnps vandnpd vorps vorpd vxorps vxorpd "
    "vcomiss vcomisd vucomiss vucomisd vmovaps vmovups vmovapd vmovupd vmovss vmovsd vmovlps vmovhps "
    "vmovlpd vmovhpd vmovhlps vmovlhps vmovmskps vmovmskpd vmovntps vmovntpd vmovddup vmovshdup "
    "vmovsldup vshufps vshufpd vunpckhps vunpckhpd vunpcklps vunpcklpd vcvtdq2pd vcvtdq2ps vcvtpd2dq "
    "vcvtpd2ps vcvtps2dq vcvtps2pd vcvtsd2si vcvtsd2ss vcvtsi2sd vcvtsi2ss vcvtss2sd vcvtss2si "
    "vcvttpd2dq vcvttps2dq vcvttsd2si vcvttss2si vaddsubps vaddsubpd vhaddps vhaddpd vhsubps vhsubpd "
    "vlddqu vblendps vblendpd vblendvps vblendvpd vdpps vdppd vinsertps vextractps vroundps vroundpd "
    "vroundss vroundsd vldmxcsr vstmxcsr vmovntdqa vaesenc vaesenclast vaesdec vaesdeclast vaesimc "
    "vaeskeygenassist vpclmulqdq vbroadcastss vbroadcastsd vbroadcastf128 vbroadcasti128 vpbroadcastb "
    "vpbroadcastw vpbroadcastd vpbroadcastq vinsertf128 vextractf128 vinserti128 vextracti128 vperm2f128 "
    "vperm2i128 vpermilps vpermilpd vpermd vpermq vpermps vpermpd vmaskmovps vmaskmovpd vpmaskmovd "
    "vpmaskmovq vtestps vtestpd vzeroall vzeroupper vgatherdps vgatherdpd vgatherqps vgatherqpd "
    "vpgatherdd vpgatherdq vpgatherqd vpgatherqq vpsllvd vpsllvq vpsrlvd vpsrlvq vpsravd vcvtph2ps "
    "vcvtps2ph vpblendd vfmadd132ps vfmadd132pd vfmadd132ss vfmadd132sd vfmadd213ps vfmadd213pd "
    "vfmadd213ss vfmadd213sd vfmadd231ps vfmadd231pd vfmadd231ss vfmadd231sd vfmsub132ps vfmsub132pd "
    "vfmsub132ss vfmsub132sd vfmsub213ps vfmsub213pd vfmsub213ss vfmsub213sd vfmsub231ps vfmsub231pd "
    "vfmsub231ss vfmsub231sd vfnmadd132ps vfnmadd132pd vfnmadd132ss vfnmadd132sd vfnmadd213ps "
    "vfnmadd213pd vfnmadd213ss vfnmadd213sd vfnmadd231ps vfnmadd231pd vfnmadd231ss vfnmadd231sd "
    "vfnmsub132ps vfnmsub132pd vfnmsub132ss vfnmsub132sd vfnmsub213ps vfnmsub213pd vfnmsub213ss "
    "vfnmsub213sd vfnmsub231ps vfnmsub231pd vfnmsub231ss vfnmsub231sd vfmaddsub132ps vfmaddsub132pd "
    "vfmaddsub213ps vfmaddsub213pd vfmaddsub231ps vfmaddsub231pd vfmsubadd132ps vfmsubadd132pd "
    "vfmsubadd213ps vfmsubadd213pd vfmsubadd231ps vfmsubadd231pd vpternlogd vpternlogq vpcompressd "
    "vpcompressq vpexpandd vpexpandq vpermt2d vpermt2q vpermi2d vpermi2q vpmovdb vpmovqd vpmovwb "
    "vpconflictd vplzcntd vpopcntd";

// Words that open a fold in the asm row, set 6. They do not add a colour of their own; they raise
// the fold level, and a word from kAsm7 lowers it again. An opening word needs its closing one
// there, as proc has endp and macro has endm, or everything after it would stay inside the fold.
constexpr char kAsm6[] =
    ".if .while .repeat macro proc struc struct union segment if ifdef ifndef ifb ifnb ifidn ifdif";

// Words that close a fold in the asm row, set 7, the partners of kAsm6. One closing word may end
// several kinds of block: ends closes struct, union and segment, and endif closes the whole if
// family. The percent sign is part of %endmacro and %endif.
constexpr char kAsm7[] =
    ".endif .endw .until .untilcxz endm endp ends endif iend endstruc %endmacro %endif";

// Instructions for set 0 of the GNU as row: the list of kX86Instructions, then the same operations
// with the size letter of the AT&T syntax, b, w, l or q for 1, 2, 4 or 8 bytes, so mov is joined
// by movb, movw, movl and movq. movq is also in kX86ExtendedInstructions, but set 0 is asked first
// and takes it.
constexpr char kGasInstructions[] =
    "aaa aad aam aas adc adcx add adox and andn arpl bextr blsi blsmsk blsr bound bsf bsr bswap bt btc "
    "btr bts bzhi call cbw cdq cdqe clac clc cld cldemote clflush clflushopt cli clts clwb cmc cmp cmps "
    "cmpsb cmpsw cmpsq cmpxchg cmpxchg8b cmpxchg16b cpuid cqo crc32 cwd cwde daa das dec div enter hlt "
    "idiv imul in inc ins insb insd insw int int3 into invd invlpg invpcid iret iretd iretq jcxz jecxz "
    "jrcxz jmp lahf lar lds lea leave les lfence lfs lgdt lgs lidt lldt lmsw lock lods lodsb lodsd lodsq "
    "lodsw loop loope loopne loopnz loopz lsl lss ltr lzcnt mfence monitor mov movbe movs movsb movsq "
    "movsw movsx movsxd movzx mul mulx mwait neg nop not or out outs outsb outsd outsw pause pdep pext "
    "pop popa popad popcnt popf popfd popfq prefetch prefetchw push pusha pushad pushf pushfd pushfq rcl "
    "rcr rdfsbase rdgsbase rdmsr rdpid rdpmc rdrand rdseed rdtsc rdtscp rep repe repne repnz repz ret "
    "retf retn rol ror rorx rsm sahf sal sar sarx sbb scas scasb scasd scasq scasw sfence sgdt shl shld "
    "shlx shr shrd shrx sidt sldt smsw stac stc std sti stos stosb stosd stosq stosw str sub swapgs "
    "syscall sysenter sysexit sysret test tzcnt ud0 ud1 ud2 verr verw wait wbinvd wrfsbase wrgsbase "
    "wrmsr xabort xadd xbegin xchg xend xgetbv xlat xlatb xor xrstor xsave xsaveopt xsetbv xtest cmova "
    "cmovae cmovb cmovbe cmovc cmove cmovg cmovge cmovl cmovle cmovna cmovnae cmovnb cmovnbe cmovnc "
    "cmovne cmovng cmovnge cmovnl cmovnle cmovno cmovnp cmovns cmovnz cmovo cmovp cmovpe cmovpo cmovs "
    "cmovz ja jae jb jbe jc je jg jge jl jle jna jnae jnb jnbe jnc jne jng jnge jnl jnle jno jnp jns jnz "
    "jo jp jpe jpo js jz seta setae setb setbe setc sete setg setge setl setle setna setnae setnb setnbe "
    "setnc setne setng setnge setnl setnle setno setnp setns setnz seto setp setpe setpo sets setz "
    "endbr32 endbr64 rdpkru wrpkru serialize hreset uiret clui stui testui movb movw movl movq addb addw "
    "addl addq adcb adcw adcl adcq subb subw subl subq sbbb sbbw sbbl sbbq andb andw andl andq orb orw "
    "orl orq xorb xorw xorl xorq cmpb cmpw cmpl cmpq testb testw testl testq negb negw negl negq notb "
    "notw notl notq incb incw incl incq decb decw decl decq mulb mulw mull mulq imulb imulw imull imulq "
    "divb divw divl divq idivb idivw idivl idivq shlb shlw shll shlq shrb shrw shrl shrq salb salw sall "
    "salq sarb sarw sarl sarq rolb rolw roll rolq rorb rorw rorl rorq rclb rclw rcll rclq rcrb rcrw rcrl "
    "rcrq xchgb xchgw xchgl xchgq cmpxchgb cmpxchgw cmpxchgl cmpxchgq xaddb xaddw xaddl xaddq pushw "
    "pushl pushq popw popl popq leaw leal leaq btw btl btq btsw btsl btsq btrw btrl btrq btcw btcl btcq "
    "bsfw bsfl bsfq bsrw bsrl bsrq shldw shldl shldq shrdw shrdl shrdq popcntw popcntl popcntq movsbw "
    "movsbl movsbq movswl movswq movslq movzbw movzbl movzbq movzwl movzwq cbtw cwtl cltq cwtd cltd cqto "
    "callq calll jmpq jmpl retq retl lcall ljmp lret movabs movabsq leaveq leavel bswapl bswapq lzcntl "
    "lzcntq tzcntl tzcntq crc32b crc32w crc32l crc32q nopw nopl sysretq";

// Registers for set 2 of the GNU as row, the names of kX86Registers with the percent sign that the
// AT&T syntax puts before them. Since the sign is part of each entry, a register written without
// it, as the Intel syntax allows, is not matched by this list.
constexpr char kGasRegisters[] =
    "%al %ah %bl %bh %cl %ch %dl %dh %sil %dil %bpl %spl %ax %bx %cx %dx %si %di %bp %sp %eax %ebx %ecx "
    "%edx %esi %edi %ebp %esp %rax %rbx %rcx %rdx %rsi %rdi %rbp %rsp %r8 %r8b %r8w %r8d %r9 %r9b %r9w "
    "%r9d %r10 %r10b %r10w %r10d %r11 %r11b %r11w %r11d %r12 %r12b %r12w %r12d %r13 %r13b %r13w %r13d "
    "%r14 %r14b %r14w %r14d %r15 %r15b %r15w %r15d %cs %ds %es %fs %gs %ss %ip %eip %rip %cr0 %cr2 %cr3 "
    "%cr4 %cr8 %dr0 %dr1 %dr2 %dr3 %dr6 %dr7 %st0 %st1 %st2 %st3 %st4 %st5 %st6 %st7 %mm0 %mm1 %mm2 %mm3 "
    "%mm4 %mm5 %mm6 %mm7 %xmm0 %xmm1 %xmm2 %xmm3 %xmm4 %xmm5 %xmm6 %xmm7 %xmm8 %xmm9 %xmm10 %xmm11 "
    "%xmm12 %xmm13 %xmm14 %xmm15 %xmm16 %xmm17 %xmm18 %xmm19 %xmm20 %xmm21 %xmm22 %xmm23 %xmm24 %xmm25 "
    "%xmm26 %xmm27 %xmm28 %xmm29 %xmm30 %xmm31 %ymm0 %ymm1 %ymm2 %ymm3 %ymm4 %ymm5 %ymm6 %ymm7 %ymm8 "
    "%ymm9 %ymm10 %ymm11 %ymm12 %ymm13 %ymm14 %ymm15 %ymm16 %ymm17 %ymm18 %ymm19 %ymm20 %ymm21 %ymm22 "
    "%ymm23 %ymm24 %ymm25 %ymm26 %ymm27 %ymm28 %ymm29 %ymm30 %ymm31 %zmm0 %zmm1 %zmm2 %zmm3 %zmm4 %zmm5 "
    "%zmm6 %zmm7 %zmm8 %zmm9 %zmm10 %zmm11 %zmm12 %zmm13 %zmm14 %zmm15 %zmm16 %zmm17 %zmm18 %zmm19 "
    "%zmm20 %zmm21 %zmm22 %zmm23 %zmm24 %zmm25 %zmm26 %zmm27 %zmm28 %zmm29 %zmm30 %zmm31 %k0 %k1 %k2 %k3 "
    "%k4 %k5 %k6 %k7 %bnd0 %bnd1 %bnd2 %bnd3 %st %tmm0 %tmm1 %tmm2 %tmm3 %tmm4 %tmm5 %tmm6 %tmm7";

// Directives of the GNU assembler for set 3, with their leading dot. They cover data, sections,
// symbols, conditionals, macros and the .cfi_ and .seh_ groups that describe stack frames. The row
// leaves set 4, operands of directives, empty.
constexpr char kGas3[] =
    ".align .ascii .asciz .balign .byte .comm .data .def .desc .dim .double .eject .else .elseif .end "
    ".endef .endfunc .endif .endm .endr .equ .equiv .err .exitm .extern .fail .file .fill .float .func "
    ".global .globl .hidden .hword .ident .if .ifdef .ifndef .include .int .internal .irp .irpc .lcomm "
    ".line .ln .list .loc .long .macro .nolist .octa .org .p2align .popsection .previous .print "
    ".protected .purgem .pushsection .quad .rept .sbttl .scl .section .set .short .single .size .skip "
    ".sleb128 .space .string .struct .subsection .symver .text .title .type .uleb128 .val .version .weak "
    ".weakref .word .cfi_startproc .cfi_endproc .cfi_def_cfa .cfi_def_cfa_offset .cfi_def_cfa_register "
    ".cfi_offset .cfi_restore .cfi_adjust_cfa_offset .cfi_rel_offset .cfi_remember_state "
    ".cfi_restore_state .cfi_sections .cfi_personality .cfi_lsda .cfi_signal_frame .cfi_escape "
    ".cfi_undefined .cfi_same_value .cfi_register .cfi_return_column .cfi_window_save .code16 .code32 "
    ".code64 .intel_syntax .att_syntax .arch .bss .rodata .zero .incbin .dc .ds .cfi_val_offset "
    ".attribute .ifc .ifnc .ifeq .ifne .ifb .ifnb .ifge .ifgt .ifle .iflt .altmacro .noaltmacro .abort "
    ".reloc .nops .seh_proc .seh_endproc .seh_pushreg .seh_stackalloc .seh_endprologue .linkonce";

// Words that open a fold in the GNU as row, set 6. Their partners are in kGas7: .macro ends at
// .endm, .if and .ifdef at .endif, .rept and .irp at .endr, and .cfi_startproc at .cfi_endproc. A
// block directive added to one list needs its partner in the other, or the fold levels drift.
constexpr char kGas6[] =
    ".macro .if .ifdef .ifndef .rept .irp .irpc .struct .cfi_startproc";

// Words that close a fold in the GNU as row, set 7. They are counted and not matched by kind: any
// of them takes one level off, so .endr after an open .if would close that fold.
constexpr char kGas7[] =
    ".endm .endif .endr .endfunc .cfi_endproc";

// Instructions of the 68000 family for set 0. Conditions are built into the name, so a condition
// gives up to three words: beq to branch, dbeq to loop and seq to set. The operand size, as in
// "move.l", follows a dot and is not part of the entry.
constexpr char kA68k0[] =
    "abcd add adda addi addq addx and andi asl asr bcc bcs beq bge bgt bhi ble bls blt bmi bne bpl bvc "
    "bvs bchg bclr bra bset bsr btst chk clr cmp cmpa cmpi cmpm dbcc dbcs dbeq dbf dbge dbgt dbhi dble "
    "dbls dblt dbmi dbne dbpl dbra dbt dbvc dbvs divs divu eor eori exg ext illegal jmp jsr lea link lsl "
    "lsr move movea movem movep moveq muls mulu nbcd neg negx nop not or ori pea reset rol ror roxl roxr "
    "rte rtr rts sbcd scc scs seq sf sge sgt shi sle sls slt smi sne spl st stop sub suba subi subq subx "
    "svc svs swap tas trap trapv tst unlk shs slo";

// 68k registers for set 1: data registers d0 to d7, address registers a0 to a7 and the special
// ones. a7 and sp are two names for the stack pointer, and both are listed.
constexpr char kA68k1[] =
    "d0 d1 d2 d3 d4 d5 d6 d7 a0 a1 a2 a3 a4 a5 a6 a7 sp pc sr ccr usp vbr ssp";

// Directives of 68k assemblers for set 2: sections, data, conditionals, repetition and structure
// offsets. dc, ds and dcb are followed by a size after a dot, which is outside the word. endc
// closes the if family, which has no endif here.
constexpr char kA68k2[] =
    "section org equ set dc ds dcb end even cnop include incbin incdir macro endm rept endr if ifd ifnd "
    "ifeq ifne else endc xdef xref rs rsreset rsset offset";

// Words the 68k lexer picks out inside comments, from set 4. This is the counterpart of
// kTaskMarkers for a lexer that keeps such words at another place; the row leaves set 3, extended
// instructions, empty to reach it.
constexpr char kA68k4[] =
    "BUG FIXME TODO";

// MMIX operation codes for set 0, followed by the pseudo-operations of the assembler from IS to
// LDA. They are in upper case, as the language writes them. 2ADDU to 16ADDU start with a digit and
// are still names, so a plain rule for numbers would misread them.
constexpr char kMmixal0[] =
    "TRAP FCMP FUN FEQL FADD FIX FSUB FIXU FLOT FLOTU SFLOT SFLOTU FMUL FCMPE FUNE FEQLE FDIV FSQRT FREM "
    "FINT MUL MULU DIV DIVU ADD ADDU SUB SUBU 2ADDU 4ADDU 8ADDU 16ADDU CMP CMPU NEG NEGU SL SLU SR SRU "
    "BN BZ BP BOD BNN BNZ BNP BEV PBN PBZ PBP PBOD PBNN PBNZ PBNP PBEV CSN CSZ CSP CSOD CSNN CSNZ CSNP "
    "CSEV ZSN ZSZ ZSP ZSOD ZSNN ZSNZ ZSNP ZSEV LDB LDBU LDW LDWU LDT LDTU LDO LDOU LDSF LDHT CSWAP LDUNC "
    "LDVTS PRELD PREGO GO STB STBU STW STWU STT STTU STO STOU STSF STHT STCO STUNC SYNCD PREST SYNCID "
    "PUSHGO OR ORN NOR XOR AND ANDN NAND NXOR BDIF WDIF TDIF ODIF MUX SADD MOR MXOR SETH SETMH SETML "
    "SETL INCH INCMH INCML INCL ORH ORMH ORML ORL ANDNH ANDNMH ANDNML ANDNL JMP PUSHJ GETA PUT POP "
    "RESUME SAVE UNSAVE SYNC SWYM GET TRIP IS LOC PREFIX BYTE WYDE TETRA OCTA GREG LOCAL BSPEC ESPEC SET "
    "LDA";

// Special registers of MMIX for set 1: rA to rZ, and the doubled ones such as rBB that hold state
// for the second kind of interrupt. The small r is part of the name and the case is exact.
constexpr char kMmixal1[] =
    "rA rB rC rD rE rF rG rH rI rJ rK rL rM rN rO rP rQ rR rS rT rU rV rW rX rY rZ rBB rTT rWW rXX rYY "
    "rZZ";

// Symbols MMIXAL defines in advance, for set 2: rounding modes, segment addresses, standard files,
// access modes and the names of system calls such as Fopen. ROUND_OFF and Data_Segment show two
// habits of case, both of which must be kept.
constexpr char kMmixal2[] =
    "ROUND_CURRENT ROUND_OFF ROUND_UP ROUND_DOWN ROUND_NEAR Inf Data_Segment Pool_Segment Stack_Segment "
    "StdIn StdOut StdErr TextRead TextWrite BinaryRead BinaryWrite BinaryReadWrite Halt Fopen Fclose "
    "Fread Fgets Fgetws Fwrite Fputs Fputws Fseek Ftell Text_Segment";

// CIL directives and declaration words for set 0. Directives start with a dot that is part of the
// entry, so .class opens a type while class marks a reference to one. Both .try and the handler
// words catch and fault are found here, and the opcodes have their own list.
constexpr char kCil0[] =
    ".assembly .class .method .field .locals .maxstack .entrypoint .module .namespace .property .event "
    ".get .set .custom .ver .hash .publickey .publickeytoken .culture .file .mresource .override .param "
    ".permission .permissionset .try .data .line .pack .size .subsystem .corflags .imagebase "
    ".stackreserve .vtfixup .vtentry .other .addon .removeon .fire .export public private family "
    "assembly famandassem famorassem static instance virtual final abstract sealed specialname "
    "rtspecialname hidebysig newslot cil managed native unmanaged forwardref runtime synchronized "
    "noinlining extends implements interface auto sequential explicit ansi unicode autochar "
    "beforefieldinit serializable initonly literal notserialized pinvokeimpl extern valuetype class "
    "nested catch finally fault filter handler default vararg cdecl stdcall thiscall fastcall marshal";

// Type names of CIL for set 1. A type may be two words, as "native int" or "unsigned int8", and
// each word is an entry. native is in kCil0 too, where it describes how a method is implemented.
constexpr char kCil1[] =
    "bool char float32 float64 int8 int16 int32 int64 uint8 uint16 uint32 uint64 native unsigned object "
    "string void typedref int";

constexpr char kCilOpcodes[] =
    "add add.ovf add.ovf.un and beq beq.s bge bge.s bge.un bge.un.s bgt bgt.s bgt.un bgt.un.s ble ble.s "
    "ble.un ble.un.s blt blt.s blt.un blt.un.s bne.un bne.un.s box br br.s break brfalse brfalse.s "
    "brinst brinst.s brnull brnull.s brtrue brtrue.s brzero brzero.s call calli callvirt castclass ceq "
    "cgt cgt.un clt clt.un conv.i conv.i1 conv.i2 conv.i4 conv.i8 conv.ovf.i conv.ovf.i.un conv.ovf.i1 "
    "conv.ovf.i1.un conv.ovf.i2 conv.ovf.i2.un conv.ovf.i4 conv.ovf.i4.un conv.ovf.i8 conv.ovf.i8.un "
    "conv.ovf.u conv.ovf.u.un conv.ovf.u1 conv.ovf.u1.un conv.ovf.u2 conv.ovf.u2.un conv.ovf.u4 "
    "conv.ovf.u4.un conv.ovf.u8 conv.ovf.u8.un conv.r.un conv.r4 conv.r8 conv.u conv.u1 conv.u2 conv.u4 "
    "conv.u8 cpblk div div.un dup endfault endfilter endfinally initblk initobj isinst jmp ldarg ldarg.0 "
    "ldarg.1 ldarg.2 ldarg.3 ldarg.s ldarga ldarga.s ldc.i4 ldc.i4.0 ldc.i4.1 ldc.i4.2 ldc.i4.3 ldc.i4.4 "
    "ldc.i4.5 ldc.i4.6 ldc.i4.7 ldc.i4.8 ldc.i4.m1 ldc.i4.s ldc.i8 ldc.r4 ldc.r8 ldelem ldelem.i "
    "ldelem.i1 ldelem.i2 ldelem.i4 ldelem.i8 ldelem.r4 ldelem.r8 ldelem.ref ldelem.u1 ldelem.u2 "
    "ldelem.u4 ldelem.u8 ldelema ldfld ldflda ldftn ldind.i ldind.i1 ldind.i2 ldind.i4 ldind.i8 ldind.r4 "
    "ldind.r8 ldind.ref ldind.u1 ldind.u2 ldind.u4 ldind.u8 ldlen ldloc ldloc.0 ldloc.1 ldloc.2 ldloc.3 "
    "ldloc.s ldloca ldloca.s ldnull ldobj ldsfld ldsflda ldstr ldtoken ldvirtftn leave leave.s mul "
    "mul.ovf mul.ovf.un neg newarr newobj nop not or pop rem rem.un ret rethrow shl shr shr.un sizeof "
    "starg starg.s stelem stelem.i stelem.i1 stelem.i2 stelem.i4 stelem.i8 stelem.r4 stelem.r8 "
    "stelem.ref stfld stind.i stind.i1 stind.i2 stind.i4 stind.i8 stind.r4 stind.r8 stind.ref stloc "
    "stloc.0 stloc.1 stloc.2 stloc.3 stloc.s stobj stsfld sub sub.ovf sub.ovf.un switch throw unbox "
    "unbox.any xor";

// Words YAML reads as booleans or null, for set 0. The comparison respects case, so the accepted
// variants are written out, as in true, True and TRUE. The tilde is another way to write null.
// yes, no, on and off count as booleans for many parsers, which is easy to miss in a file and is
// made visible by the colour.
constexpr char kYaml0[] =
    "true false yes no on off null y n ~ True False TRUE FALSE Yes No YES NO On Off ON OFF";

// TOML's literal words for set 0: the booleans and the two special floats. A sign may stand before
// inf and nan and is not part of the word. TOML accepts them in lower case alone.
constexpr char kToml0[] =
    "true false inf nan";

// Directives of the Apache server for set 0, in lower case, since Apache ignores case in directive
// names. Containers such as directory and virtualhost are stored without the angle brackets around
// them. The same row covers other files with the extension conf, where these names are coloured
// whenever they occur.
constexpr char kApache0[] =
    "acceptfilter acceptpathinfo accessfilename action addalt addaltbyencoding addaltbytype addcharset "
    "adddefaultcharset adddescription addencoding addhandler addicon addiconbyencoding addiconbytype "
    "addinputfilter addlanguage addoutputfilter addoutputfilterbytype addtype alias aliasmatch allow "
    "allowencodedslashes allowmethods allowoverride allowoverridelist anonymous authbasicprovider "
    "authdbmuserfile authdigestprovider authgroupfile authname authtype authuserfile authzgroupfile "
    "browsermatch browsermatchnocase cachedefaultexpire cacheenable cachedisable cachemaxexpire "
    "cacheroot cgimapextension checkspelling contentdigest cookieexpires cookielog cookietracking "
    "customlog dav davlockdb defaulticon defaultlanguage defaulttype define deflatecompressionlevel deny "
    "directory directoryindex directorymatch directoryslash documentroot else elseif enablemmap "
    "enablesendfile error errordocument errorlog expiresactive expiresbytype expiresdefault "
    "extendedstatus fileetag files filesmatch forcetype header headername hostnamelookups if ifdefine "
    "ifmodule include includeoptional indexignore indexoptions indexorderdefault keepalive "
    "keepalivetimeout languagepriority limit limitexcept limitrequestbody limitrequestfields "
    "limitrequestfieldsize limitrequestline listen listenbacklog loadfile loadmodule location "
    "locationmatch logformat loglevel maxclients maxconnectionsperchild maxkeepaliverequests "
    "maxrequestworkers maxspareservers maxsparethreads mimemagicfile minspareservers minsparethreads "
    "namevirtualhost options order passenv pidfile protocols proxy proxymatch proxypass proxypassmatch "
    "proxypassreverse proxypreservehost proxyrequests readmename redirect redirectmatch "
    "redirectpermanent redirecttemp removehandler removetype require requestheader rewritebase "
    "rewritecond rewriteengine rewritemap rewriteoptions rewriterule satisfy scriptalias "
    "scriptaliasmatch scriptinterpretersource serveradmin serveralias serverlimit servername serverpath "
    "serverroot serversignature servertokens setenv setenvif setenvifnocase sethandler setinputfilter "
    "setoutputfilter sslcertificatechainfile sslcertificatefile sslcertificatekeyfile sslciphersuite "
    "sslengine sslprotocol sslproxyengine startservers startthreads suexecusergroup threadlimit "
    "threadsperchild timeout traceenable typesconfig undefine unsetenv usecanonicalname user group "
    "userdir virtualdocumentroot virtualhost authldapurl authldapbinddn authldapbindpassword "
    "authbasicauthoritative indexstylesheet limitinternalrecursion mergetrailers mutex proxytimeout "
    "proxyvia rewritelog rewriteloglevel scriptlog sslverifyclient sslverifydepth sslcacertificatefile "
    "sslhonorcipherorder sslsessioncache";

// Fixed values that Apache directives take, for set 1, such as on, all and granted, and the
// options from indexes to multiviews. A sign before an option, as in "-Indexes", is not part of
// the entry.
constexpr char kApache1[] =
    "on off all none any full major minor os prod always never default granted denied indexes "
    "followsymlinks symlinksifownermatch execcgi includes includesnoexec multiviews";

// Makefile directives for set 0. -include is listed with its hyphen beside include and sinclude
// because it is a directive of its own, one that accepts a missing file. Functions such as
// $(wildcard) are not directives and are not in the list.
constexpr char kMakefile0[] =
    "include -include sinclude override export unexport define endef undefine ifeq ifneq ifdef ifndef "
    "else endif vpath private";

// CMake commands for set 0, in lower case; CMake itself accepts a command in any case. Control
// words such as foreach and endif are commands like all others in CMake and stand among them.
// Commands from modules, such as fetchcontent_declare and the ctest_ group, are included.
constexpr char kCmake0[] =
    "add_compile_definitions add_compile_options add_custom_command add_custom_target add_definitions "
    "add_dependencies add_executable add_library add_link_options add_subdirectory add_test "
    "aux_source_directory block break build_command cmake_file_api cmake_host_system_information "
    "cmake_language cmake_minimum_required cmake_parse_arguments cmake_path cmake_policy configure_file "
    "continue create_test_sourcelist define_property else elseif enable_language enable_testing endblock "
    "endforeach endfunction endif endmacro endwhile exec_program execute_process export "
    "export_library_dependencies file find_file find_library find_package find_path find_program "
    "fltk_wrap_ui foreach function get_cmake_property get_directory_property get_filename_component "
    "get_property get_source_file_property get_target_property get_test_property if include "
    "include_directories include_external_msproject include_guard include_regular_expression install "
    "install_files install_programs install_targets link_directories link_libraries list load_cache "
    "load_command macro make_directory mark_as_advanced math message option output_required_files "
    "project qt_wrap_cpp qt_wrap_ui remove remove_definitions return separate_arguments set "
    "set_directory_properties set_property set_source_files_properties set_target_properties "
    "set_tests_properties site_name source_group string subdir_depends subdirs "
    "target_compile_definitions target_compile_features target_compile_options "
    "target_include_directories target_link_directories target_link_libraries target_link_options "
    "target_precompile_headers target_sources try_compile try_run unset use_mangled_mesa utility_source "
    "variable_requires variable_watch while write_file cmake_pkg_config ctest_build ctest_configure "
    "ctest_coverage ctest_empty_binary_directory ctest_memcheck ctest_read_custom_files ctest_run_script "
    "ctest_sleep ctest_start ctest_submit ctest_test ctest_update ctest_upload fetchcontent_declare "
    "fetchcontent_makeavailable find_package_handle_standard_args write_basic_package_version_file "
    "configure_package_config_file";

// Argument words of CMake commands for set 1. In contrast to commands they are upper case and
// CMake respects that, so PUBLIC matches and public does not. Comparison words such as STREQUAL
// and VERSION_LESS are arguments of if and belong here as well.
constexpr char kCmake1[] =
    "ABSOLUTE AFTER ALIAS ALL AND APPEND APPLE ARCHIVE ARGS ASCII BEFORE BOOL BRIEF_DOCS BUNDLE "
    "BYPRODUCTS CACHE COMMAND COMMENT COMPARE COMPILE_DEFINITIONS COMPILE_FLAGS COMPILE_OPTIONS "
    "COMPONENT COMPONENTS CONFIG CONFIGS CONFIGURATIONS CONFIGURE_DEPENDS CONTENT COPYONLY CRLF DEFINED "
    "DEPENDS DESTINATION DIRECTORY DOC DOS ENV EQUAL ERROR_QUIET ERROR_VARIABLE EXACT EXCLUDE "
    "EXCLUDE_FROM_ALL EXISTS EXPORT EXPR FATAL_ERROR FILE FILES FIND FOLLOW_SYMLINKS FORCE FRAMEWORK "
    "FULL_DOCS GENERATED GET GLOB GLOB_RECURSE GLOBAL GREATER GREATER_EQUAL GROUP_EXECUTE GROUP_READ "
    "HINTS IMPORTED IN INCLUDE INHERITED INPUT INSERT INSTALL INTERFACE INTERNAL IS_ABSOLUTE "
    "IS_DIRECTORY IS_SYMLINK ITEMS LENGTH LESS LESS_EQUAL LIBRARY LINK_LIBRARIES LISTS LOCATION "
    "MACOSX_BUNDLE MAIN_DEPENDENCY MAKE_DIRECTORY MATCH MATCHALL MATCHES MODULE NAME NAMES NAMESPACE "
    "NO_CACHE NO_DEFAULT_PATH NO_MODULE NOT NOTEQUAL OBJECT OFF ON OPTIONAL OR OUTPUT OUTPUT_QUIET "
    "OUTPUT_VARIABLE OWNER_EXECUTE OWNER_READ OWNER_WRITE PARENT_SCOPE PATH PATHS PATH_SUFFIXES PATTERN "
    "POLICY POST_BUILD PRE_BUILD PRE_LINK PREFIX PRIVATE PROGRAMS PROPERTIES PROPERTY PUBLIC QUIET "
    "RANDOM READ REGEX REGULAR_EXPRESSION RELATIVE RELATIVE_PATH REMOVE REMOVE_AT REMOVE_DUPLICATES "
    "REMOVE_ITEM RENAME REPLACE REQUIRED RESULT_VARIABLE REVERSE RUNTIME SCRIPT SHARED SORT SOURCE "
    "SOURCES STATIC STATUS STREQUAL STRGREATER STRING STRINGS STRIP STRLESS SUBSTRING SYSTEM TARGET "
    "TARGETS TEST TIMESTAMP TO_CMAKE_PATH TO_NATIVE_PATH TOLOWER TOUPPER TRUE FALSE TYPE UNIX UNKNOWN "
    "UPPER VARIABLE VERBATIM VERSION VERSION_EQUAL VERSION_GREATER VERSION_LESS WARNING WIN32 "
    "WORKING_DIRECTORY WRITE";

// Section names of an Inno Setup script for set 0, the words between square brackets, stored
// without the brackets and in lower case. The section decides how the lines after it are read: in
// code they are Pascal and use kInno4, elsewhere they are entries with parameters.
constexpr char kInno0[] =
    "code components custommessages dirs files icons ini installdelete langoptions languages messages "
    "registry run setup types tasks uninstalldelete uninstallrun";

// Directives of the [Setup] section for set 1, each written as a name, an equals sign and a value.
// Some names, such as infoafterfile and minversion, are in kInno2 too, because an entry in another
// section can carry them as a parameter.
constexpr char kInno1[] =
    "allowcancelduringinstall allownoicons allowrootdirectory allowuncpath alwaysrestart "
    "alwaysshowcomponentslist alwaysshowdironreadypage alwaysshowgrouponreadypage alwaysusepersonalgroup "
    "appcomments appcontact appcopyright appenddefaultdirname appenddefaultgroupname appid appmodifypath "
    "appmutex appname apppublisher apppublisherurl appreadmefile appsupportphone appsupporturl "
    "appupdatesurl appvername appversion architecturesallowed architecturesinstallin64bitmode backcolor "
    "backcolor2 backcolordirection backsolid changesassociations changesenvironment closeapplications "
    "closeapplicationsfilter compression compressionthreads createappdir createuninstallregkey "
    "defaultdialogfontname defaultdirname defaultgroupname defaultusername direxistswarning "
    "disableappenddir disabledirpage disablefinishedpage disableprogramgrouppage disablereadymemo "
    "disablereadypage disablestartupprompt disablewelcomepage diskclustersize diskslicesize diskspanning "
    "enabledirdoesntexistwarning encryption extradiskspacerequired flatcomponentslist infoafterfile "
    "infobeforefile internalcompresslevel languagedetectionmethod licensefile lzmaalgorithm "
    "lzmablocksize lzmadictionarysize lzmamatchfinder lzmanumblockthreads lzmanumfastbytes "
    "lzmauseseparateprocess mergeduplicatefiles minversion onlybelowversion output outputbasefilename "
    "outputdir outputmanifestfile password privilegesrequired privilegesrequiredoverridesallowed "
    "reservebytes restartapplications restartifneededbyrun setupiconfile setuplogging setupmutex "
    "showcomponentsizes showlanguagedialog showtaskstreelines showundisplayablelanguages "
    "signeduninstaller signeduninstallerdir signtool signtoolminimumtimebetween signtoolretrycount "
    "signtoolretrydelay signtoolrunminimized slicesperdisk solidcompression sourcedir "
    "terminalservicesaware timestamprounding timestampsinutc touchdate touchtime uninstallable "
    "uninstalldisplayicon uninstalldisplayname uninstalldisplaysize uninstallfilesdir uninstalllogmode "
    "uninstallrestartcomputer updateuninstalllogappname useduserareaswarning usepreviousappdir "
    "usepreviousgroup usepreviouslanguage usepreviousprivileges useprevioussetuptype useprevioustasks "
    "useprevioususerinfo userinfopage usesetupldr versioninfocompany versioninfocopyright "
    "versioninfodescription versioninfooriginalfilename versioninfoproductname "
    "versioninfoproducttextversion versioninfoproductversion versioninfotextversion versioninfoversion "
    "windowresizable windowshowcaption windowstartmaximized windowvisible wizardimagealphaformat "
    "wizardimagefile wizardimagestretch wizardresizable wizardsizepercent wizardsmallimagefile "
    "wizardstyle aslrcompatible depcompatible missingmessageswarning missingrunonceidswarning "
    "notrecognizedmessageswarning";

// Parameters of entries in the other Inno Setup sections for set 2, each written as a name, a
// colon and a value. Everyday words such as name, source and type are in this list for that
// position.
constexpr char kInno2[] =
    "afterinstall attribs beforeinstall check comment components copymode description destdir destname "
    "excludes extradiskspacerequired filename flags fontinstall groupdescription hotkey iconfilename "
    "iconindex infoafterfile infobeforefile key languages mindiskspace minversion name onlybelowversion "
    "parameters permissions root runonceid section source statusmsg string subkey tasks type types "
    "valuedata valuename valuetype workingdir verb appusermodelid";

// Directives of Inno Setup's preprocessor for set 3, stored without the number sign that starts
// them. if, else and for are in kInno4 as well, where they are Pascal statements; the sign in the
// source tells the two apart.
constexpr char kInno3[] =
    "define dim elif else emit endif endsub error expr file for if ifdef ifexist ifndef ifnexist include "
    "insert pragma redim sub undef undefine";

// Words of the Pascal script in an Inno Setup [Code] section, for set 4: statements first, then
// the basic types from boolean to widestring, then further reserved words. It is a list of its own
// and not kPascal0, so the two can differ.
constexpr char kInno4[] =
    "and begin break case const continue do downto else end except exit external false finally for "
    "function goto if in mod nil not of or procedure program record repeat result set shl shr then to "
    "true try type until uses var while with xor boolean byte cardinal char extended integer int64 "
    "longint longword string ansistring widestring word array class property forward div label raise on "
    "object";

// NSIS instructions for set 0, then the compile-time commands with their exclamation mark. NSIS
// ignores case, and the property nsis.ignorecase=1 in the row makes the lexer lower a word before
// the lookup, so File is found as file. Without that property the lower-case entries would miss
// the usual mixed-case spelling.
constexpr char kNsis0[] =
    "abort addbrandingimage addsize allowrootdirinstall allowskipfiles autoclosewindow bannertrimpath "
    "bgfont bggradient brandingtext bringtofront call callinstdll caption changeui checkbitmap "
    "clearerrors completedtext componenttext copyfiles crccheck createdirectory createfont "
    "createshortcut delete deleteinisec deleteinistr deleteregkey deleteregvalue detailprint "
    "detailsbuttontext dirtext dirvar dirverify enablewindow enumregkey enumregvalue exch exec execshell "
    "execshellwait execwait expandenvstrings file filebufsize fileclose fileerrortext fileopen fileread "
    "filereadbyte filereadutf16le filereadword fileseek filewrite filewritebyte filewriteutf16le "
    "filewriteword findclose findfirst findnext findwindow flushini function functionend getcurinsttype "
    "getcurrentaddress getdlgitem getdllversion getdllversionlocal geterrorlevel getfiletime "
    "getfiletimelocal getfullpathname getfunctionaddress getinstdirerror getknownfolderpath "
    "getlabeladdress gettempfilename getwinver goto hidewindow icon ifabort iferrors iffileexists "
    "ifrebootflag ifrtllanguage ifshellvarcontextall ifsilent initpluginsdir installbuttontext "
    "installcolors installdir installdirregkey instprogressflags insttype insttypegettext "
    "insttypesettext int64cmp int64cmpu int64fmt intcmp intcmpu intfmt intop intptrcmp intptrcmpu "
    "intptrop iswindow langstring licensebkcolor licensedata licenseforceselection licenselangstring "
    "licensetext loadandsetimage loadlanguagefile lockwindow logset logtext manifestdpiaware "
    "manifestlongpathaware manifestsupportedos messagebox miscbuttontext name nop outfile page "
    "pagecallbacks pageex pageexend pop push quit readenvstr readinistr readregdword readregstr reboot "
    "regdll rename requestexecutionlevel reservefile return rmdir searchpath section sectionend "
    "sectiongetflags sectiongetinsttypes sectiongetsize sectiongettext sectiongroup sectiongroupend "
    "sectionin sectionsetflags sectionsetinsttypes sectionsetsize sectionsettext sendmessage "
    "setautoclose setbrandingimage setcompress setcompressionlevel setcompressor setcompressordictsize "
    "setctlcolors setcurinsttype setdatablockoptimize setdatesave setdetailsprint setdetailsview "
    "seterrorlevel seterrors setfileattributes setfont setoutpath setoverwrite setplugindirs "
    "setrebootflag setregview setshellvarcontext setsilent showinstdetails showuninstdetails showwindow "
    "silentinstall silentuninstall sleep spacetexts strcmp strcmps strcpy strlen subcaption target "
    "unicode uninstallbuttontext uninstallcaption uninstallicon uninstallsubcaption uninstalltext "
    "uninstpage unregdll unsafestrcpy var viaddversionkey vifileversion viproductversion windowicon "
    "writeinistr writeregbin writeregdword writeregexpandstr writeregmultistr writeregnone writeregstr "
    "writeuninstaller xpstyle !define !include !insertmacro !macro !macroend !ifdef !ifndef !else !endif "
    "!if !addincludedir !addplugindir !appendfile !cd !delfile !echo !error !execute !finalize "
    "!getdllversion !gettlbversion !makensis !packhdr !pragma !searchparse !searchreplace !system "
    "!tempfile !undef !uninstfinalize !verbose !warning !ifmacrodef !ifmacrondef !macroundef "
    "pedllcharacteristics pesubsysver getfontversion";

// Predefined variables of NSIS for set 1, with the dollar sign. $r0 to $r9 stand for $R0 to $R9,
// lowered like the instructions through nsis.ignorecase. $0 to $9 are a different ten registers.
// Variables a script declares are covered by the property nsis.uservars=1 and not by a list.
constexpr char kNsis1[] =
    "$0 $1 $2 $3 $4 $5 $6 $7 $8 $9 $r0 $r1 $r2 $r3 $r4 $r5 $r6 $r7 $r8 $r9 $instdir $outdir $cmdline "
    "$language $programfiles $programfiles32 $programfiles64 $commonfiles $commonfiles32 $commonfiles64 "
    "$desktop $exedir $exefile $exepath $windir $sysdir $temp $startmenu $smprograms $smstartup "
    "$quicklaunch $documents $sendto $recent $favorites $music $pictures $videos $nethood $fonts "
    "$templates $appdata $localappdata $printhood $internet_cache $cookies $history $profile $admintools "
    "$resources $resources_localized $cdburn_area $hwndparent $pluginsdir $nsisdir";

// Callbacks and constants of NSIS for set 2: functions the installer calls by name, such as
// .oninit and un.oninit for the uninstaller, then message box flags, registry roots, file
// attributes and option values. The dot at the start and the un. prefix are part of the names.
constexpr char kNsis2[] =
    ".onguiend .onguiinit .oninit .oninstfailed .oninstsuccess .onmouseoversection .onrebootfailed "
    ".onselchange .onuserabort .onverifyinstdir un.onguiend un.onguiinit un.oninit un.onrebootfailed "
    "un.onselchange un.onuninstfailed un.onuninstsuccess un.onuserabort mb_ok mb_okcancel "
    "mb_abortretryignore mb_retrycancel mb_yesno mb_yesnocancel mb_iconexclamation mb_iconinformation "
    "mb_iconquestion mb_iconstop mb_usericon mb_topmost mb_setforeground mb_right mb_rtlreading "
    "mb_defbutton1 mb_defbutton2 mb_defbutton3 mb_defbutton4 idabort idcancel idignore idno idok idretry "
    "idyes hkcr hklm hkcu hku hkcc hkdd hkpd shctx hkey_classes_root hkey_local_machine "
    "hkey_current_user hkey_users hkey_current_config hkey_dyn_data hkey_performance_data archive "
    "file_attribute_archive file_attribute_hidden file_attribute_normal file_attribute_offline "
    "file_attribute_readonly file_attribute_system file_attribute_temporary hidden normal offline "
    "readonly system temporary sw_hide sw_showmaximized sw_showminimized sw_shownormal license "
    "components directory instfiles uninstconfirm custom admin user highest none all current ifnewer "
    "ifdiff try on off lastused zlib bzip2 lzma auto force sw_showdefault sw_showminnoactive";

// Requests of troff for set 0, two-letter names and the longer ones of groff, then from TH on the
// macros of manual pages. The dot that begins a request line is not part of an entry. Requests
// that steer the flow, divert text or define strings and macros are held back for the next four
// lists.
constexpr char kTroff0[] =
    "ab ad af aln als as asciify bd blm box boxa bp br brp break c2 cc ce cf cflags ch char chop class "
    "close color composite continue cp cs cu ec ecr ecs em eo ev evc exit fam fc fchar fcolor fi fl fp "
    "fps fschar fspecial ftr fzoom gcolor hc hcode hla hlm hpf hw hy hym hys in it itc kern lc length "
    "linetabs lf lg ll ls lt mc mk mso na ne nf nh nm nn nop nr nroff ns nx open opena os output pc pev "
    "pi pl pm pn pnr po ps pso ptr pvs rchar rd return rfschar rj rm rn rnn rr rs rt schar shc shift "
    "sizes so sp special ss sty substring sv sy ta tc ti tkf tl tm tm1 tmc tr trf troff uf ul unformat "
    "vpt vs warn wh while write writec writem TH SH SS TP IP HP LP PP P RS RE B I BI BR IB IR RB RI SB "
    "SM TQ UR UE MT ME EX EE OP SY YS";

// Conditional requests of troff for set 1: if, and the pair ie and el for a choice with an
// alternative. They are apart because another request may follow on the same line after the
// condition.
constexpr char kTroff1[] =
    "if ie el";

// Requests that start and extend a diversion, which collects output under a name, for set 2. The
// same request without a name ends the diversion.
constexpr char kTroff2[] =
    "di da";

// The request that defines a string, for set 3. The rest of its line is text and not a list of
// arguments, which sets it apart from the requests of kTroff0. The appending request, as, is in
// that list.
constexpr char kTroff3[] =
    "ds";

// Requests that define a macro (de) or add to one (am), for set 4, with the groff variants whose
// names end in 1 or i. The lines that follow such a request are the body of the macro, up to its
// end mark.
constexpr char kTroff4[] =
    "de de1 dei dei1 am am1 ami ami1";

// Entry types of BibTeX for set 0, without their at sign. The standard ones come first; online,
// thesis and the mv and supp names belong to later styles. string, preamble and comment are no
// entries but commands that share the same form.
constexpr char kBibtex0[] =
    "article book booklet conference inbook incollection inproceedings manual mastersthesis misc "
    "phdthesis proceedings techreport unpublished online patent periodical software dataset electronic "
    "thesis report collection mvbook mvcollection reference mvreference suppbook suppcollection "
    "suppperiodical set xdata string preamble comment standard";

// PostScript operators of the first language level for set 0, with standard dictionaries and
// arrays such as systemdict and StandardEncoding. The lists follow the levels so that the lexer
// can style an operator by the level that brought it. = and == are operators that print, and
// $error is a dictionary.
constexpr char kPostscript0[] =
    "$error = == FontDirectory StandardEncoding UserObjects abs add aload anchorsearch and arc arcn "
    "arcto array ashow astore atan awidthshow begin bind bitshift bytesavailable cachestatus ceiling "
    "charpath clear cleardictstack cleartomark clip clippath closefile closepath concat concatmatrix "
    "copy copypage cos count countdictstack countexecstack counttomark currentdash currentdict "
    "currentfile currentflat currentfont currentgray currenthsbcolor currentlinecap currentlinejoin "
    "currentlinewidth currentmatrix currentmiterlimit currentpoint currentrgbcolor currentscreen "
    "currenttransfer curveto cvi cvlit cvn cvr cvrs cvs cvx def defaultmatrix definefont dict dictstack "
    "div dtransform dup eexec end eoclip eofill eq erasepage errordict exch exec execstack exit exp "
    "false file fill findfont flattenpath floor flush flushfile for forall ge get getinterval grestore "
    "grestoreall gsave gt identmatrix idiv idtransform if ifelse image imagemask index initclip "
    "initgraphics initmatrix invertmatrix itransform known kshow le length lineto ln load log loop lt "
    "makefont mark matrix maxlength mod moveto mul ne neg newpath noaccess not null or pathbbox "
    "pathforall pop print pstack put putinterval quit rand rcheck rcurveto read readhexstring readline "
    "readonly readstring repeat resetfile restore reversepath rlineto rmoveto roll rotate round run save "
    "scale scalefont search setcachedevice setcachelimit setcharwidth setdash setflat setfont setgray "
    "sethsbcolor setlinecap setlinejoin setlinewidth setmatrix setmiterlimit setrgbcolor setscreen "
    "settransfer show showpage sin sqrt srand stack start status statusdict stop stopped store string "
    "stringwidth stroke strokepath sub systemdict token transform translate true truncate type userdict "
    "usertime version vmstatus wcheck where widthshow write writehexstring writestring xcheck xor";

// Operators that came with the second PostScript level, for set 1: colour spaces, resources,
// patterns, user paths and device setup. Case is exact: ISOLatin1Encoding is an encoding array and
// setcolor an operator.
constexpr char kPostscript1[] =
    "GlobalFontDirectory ISOLatin1Encoding SharedFontDirectory UserObject arct colorimage cshow "
    "currentblackgeneration currentcacheparams currentcmykcolor currentcolor currentcolorrendering "
    "currentcolorscreen currentcolorspace currentcolortransfer currentdevparams currentglobal "
    "currentgstate currenthalftone currentobjectformat currentoverprint currentpacking currentpagedevice "
    "currentshared currentstrokeadjust currentsystemparams currentundercolorremoval currentuserparams "
    "defineresource defineuserobject deletefile execform execuserobject filenameforall fileposition "
    "filter findencoding findresource gcheck globaldict glyphshow gstate ineofill infill instroke "
    "inueofill inufill inustroke languagelevel makepattern packedarray printobject product realtime "
    "rectclip rectfill rectstroke renamefile resourceforall resourcestatus revision rootfont scheck "
    "selectfont serialnumber setbbox setblackgeneration setcachedevice2 setcacheparams setcmykcolor "
    "setcolor setcolorrendering setcolorscreen setcolorspace setcolortransfer setdevparams "
    "setfileposition setglobal setgstate sethalftone setobjectformat setoverprint setpacking "
    "setpagedevice setpattern setshared setstrokeadjust setsystemparams setucacheparams "
    "setundercolorremoval setuserparams shareddict uappend ucache ucachestatus ueofill ufill undef "
    "undefineresource undefineuserobject upath ustroke ustrokepath vmreclaim writeobject xshow xyshow "
    "yshow";

// Operators of the third PostScript level for set 2, with the procedures for character maps, from
// beginbfchar to usefont. Sets 3 and 4 are open in the lexer for device-specific and user-defined
// operators, and the row leaves them empty.
constexpr char kPostscript2[] =
    "GetHalftoneName GetPageDeviceName GetSubstituteCRD StartData addglyph beginbfchar beginbfrange "
    "begincidchar begincidrange begincmap begincodespacerange beginnotdefchar beginnotdefrange "
    "beginrearrangedfont beginusematrix cliprestore clipsave composefont currentsmoothness "
    "currenttrapparams endbfchar endbfrange endcidchar endcidrange endcmap endcodespacerange "
    "endnotdefchar endnotdefrange endrearrangedfont endusematrix findcolorrendering removeall "
    "removeglyphs setsmoothness settrapparams settrapzone shfill usecmap usefont";

// POV-Ray directives for set 0, stored without the number sign: "#declare" is matched as declare.
// Flow words such as while and break are directives in this language as well.
constexpr char kPovray0[] =
    "break case debug declare default else elseif end error fclose fopen for if ifdef ifndef include "
    "local macro range read render statistics switch undef version warning while write";

// Objects and appearance blocks of POV-Ray for set 1: solids, the operations that combine them
// such as difference and merge, and texture parts such as pigment and finish. mesh and mesh2 are
// two object types.
constexpr char kPovray1[] =
    "blob box bicubic_patch object light_source camera cone cylinder disc height_field intersection "
    "isosurface julia_fractal lathe merge mesh mesh2 parametric plane poly polygon prism quadric quartic "
    "difference union smooth_triangle sor sphere sphere_sweep superellipsoid text torus triangle texture "
    "pigment normal finish interior media fog rainbow sky_sphere background material photons radiosity "
    "global_settings color_map pigment_map normal_map texture_map slope_map";

// Modifiers, patterns and item names of POV-Ray for set 2, the words used inside the blocks of
// kPovray1. Both colour and color are accepted by the language and so both are listed.
constexpr char kPovray2[] =
    "adaptive agate all alpha ambient angle aperture area_light blue bozo brick bumps caustics checker "
    "clipped_by color colour crackle cubic diffuse direction emission falloff filter fresnel gradient "
    "granite green hexagon hollow image_map inverse ior irid lambda leopard location look_at mandel "
    "marble metallic octaves omega onion open orthographic phong phong_size point_at quilted radial "
    "radius red reflection refraction ripples rotate roughness scale spherical spotlight spotted "
    "translate transmit turbulence up warp waves wood wrinkles";

// Values POV-Ray predefines for set 3: animation variables, the booleans in their three spellings
// (on, yes, true and their opposites) and the axes x, y and z with t and u. Single letters are
// safe entries here because the language reserves them.
constexpr char kPovray3[] =
    "clock clock_delta clock_on final_clock final_frame frame_number image_height image_width "
    "initial_clock initial_frame pi version on off yes no true false x y z t u";

// Built-in functions of POV-Ray for set 4. Functions on vectors begin with v, as vdot and vlength,
// while vstr turns a vector into text. log is the base ten logarithm and ln the natural one.
constexpr char kPovray4[] =
    "abs acos acosh asc asin asinh atan atan2 atanh ceil chr concat cos cosh defined degrees dimensions "
    "div exp file_exists floor int inside ln log max min mod pow prod radians rand seed select sin sinh "
    "sqrt str strcmp strlen strlwr strupr substr sum tan tanh val vcross vdot vlength vnormalize vrotate "
    "vstr vturbulence";

// PureBasic keywords for set 0 in lower case, as the language ignores case. Variants with a
// calling convention are separate words: procedure, procedurec, proceduredll and procedurecdll.
// The compiler directives compilerif to compilerendif are part of the same list.
constexpr char kPurebasic0[] =
    "and break case compilerelse compilerendif compilererror compilerif continue data datasection debug "
    "debuglevel declare declarec declarecdll declaredll declaremodule default define dim disableasm "
    "disabledebugger disableexplicit else elseif enableasm enabledebugger enableexplicit end "
    "enddatasection enddeclaremodule endenumeration endif endimport endinterface endmacro endmodule "
    "endprocedure endselect endstructure endstructureunion endwith enumeration extends fakereturn for "
    "foreach forever global gosub goto if import importc includebinary includefile includepath interface "
    "list macro map module newlist newmap next not or procedure procedurec procedurecdll proceduredll "
    "procedurereturn protected prototype prototypec read redim repeat restore return runtime select "
    "shared static step structure structureunion swap threaded to undefinemacro until usemodule "
    "unusemodule wend while with xincludefile xor";

// PureBasic's basic types for set 1, the full names. In code a type is often a single letter after
// a dot, as in "x.l", and those short forms are not listed.
constexpr char kPurebasic1[] =
    "byte ascii character unicode word long integer quad float double";

// FreeBASIC statements, functions and types in one set, so print, sin and integer look the same.
// The list is in lower case because BASIC ignores case. The row serves .bi files; .bas belongs to
// the Visual Basic row.
constexpr char kFreebasic0[] =
    "abs abstract access acos add alias allocate alpha and andalso any append as asc asin asm assert "
    "atan2 atn base beep bin binary bit bitreset bitset bload bsave byref byte byval call callocate case "
    "cast cbool cbyte cdbl cdecl chain chdir chr cint circle class clear clng clngint close cls color "
    "command common condbroadcast condcreate conddestroy condsignal condwait const constructor continue "
    "cos cptr cshort csign csng csrlin cubyte cuint culng culngint cunsg curdir cushort custom cvd cvi "
    "cvl cvlongint cvs cvshort data date dateadd datediff datepart dateserial datevalue day deallocate "
    "declare defbyte defdbl defined defint deflng deflongint defshort defsng defstr defubyte defuint "
    "defulongint defushort delete destructor dim dir do double draw dylibfree dylibload dylibsymbol "
    "dynamic else elseif encoding end enum environ eof eqv erase erfn erl ermn err error event exec "
    "exepath exit exp explicit export extends extern false field fileattr filecopy filedatetime "
    "fileexists filelen fix flip for format frac fre freefile function get getjoystick getkey getmouse "
    "gosub goto hex hibyte hiword hour if iif imagecreate imagedestroy imageinfo imp implements import "
    "inkey inp input instr instrrev int integer is isdate kill lbound lcase left len let lib line lobyte "
    "loc local locate lock lof log long longint loop loword lpos lprint lset ltrim mid minute mkd mkdir "
    "mki mkl mklongint mks mkshort mod month monthname multikey mutexcreate mutexdestroy mutexlock "
    "mutexunlock naked name namespace new next not now object oct offsetof on once open operator option "
    "or orelse out output overload override paint palette pascal pcopy peek pmap point pointer poke pos "
    "preserve preset print private procptr property protected pset ptr public put random randomize read "
    "reallocate redim rem reset restore resume return rgb rgba right rmdir rnd rset rtrim run sadd scope "
    "screen screencontrol screencopy screenevent screeninfo screenlist screenlock screenptr screenres "
    "screenset screensync screenunlock second seek select setdate setenviron setmouse settime sgn shared "
    "shell shl short shr sin single sizeof sleep space spc sqr static stdcall step stick stop str strig "
    "string strptr sub swap system tab tan then this threadcall threadcreate threaddetach threadwait "
    "time timer timeserial timevalue to trans trim true type typeof ubound ubyte ucase uinteger ulong "
    "ulongint union unlock unsigned until ushort using va_arg va_first va_next val valint vallng valuint "
    "valulng var varptr view virtual wait wbin wchr weekday weekdayname wend while whex width window "
    "windowtitle winput with woct write wspace wstr wstring xor year zstring";

// BlitzBasic words for set 0. The language proper comes first, and from graphics on follow the
// most used commands for screen and keyboard, such as flip and keyhit, which are library
// functions.
constexpr char kBlitzbasic0[] =
    "abs after and before case const data default delete dim each else elseif end endif exit false field "
    "first float for forever function global gosub goto handle if include insert int last local mod new "
    "next not null object or pi read repeat restore return sar select shl shr sgn sqr step str string "
    "then to true type until wend while xor graphics cls flip text print input waitkey keyhit";

// PowerBASIC words for set 0, statements and functions mixed and in lower case. iif and isfalse
// stand next to if and goto because there is just one set. The row names no file extension, as
// .bas is already taken by Visual Basic.
constexpr char kPowerbasic0[] =
    "abs accel accept access add alias and any append array as asc asm at atn attrib bar base beep bin "
    "byref byte byval call callback calldll case catch cdbl cdecl ceil chdir chdrive choose chr cint "
    "class clng close cls codeptr color command common console const continue control cos createobject "
    "csng curdir data date declare decr default delete dialog dim dir dispatch dll do doevents double "
    "dword else elseif end enum environ eof eqv erase err error exe exit exp export ext extract field "
    "filecopy fileattr fileexists filename fill finally fix flush for format freefile from function get "
    "getattr global gosub goto guid hex hi hour if iif imp in incr inp input insert instr int integer "
    "interface isfalse isnothing isobject istrue iterate join kill lbound lcase left len let lib line "
    "listen lo local lof log log10 log2 long loop lprint lset ltrim macro mat max menu mid min mkdir mod "
    "month msgbox name new next not nothing now object oct of on open option optional or out output "
    "parse peek pixel point pointer poke pos preserve print private ptr put quad random randomize read "
    "redim register rem remove replace reset resume return right rmdir rnd round rset rtrim scan sec "
    "second seek select set setattr sgn shared shell shift shl shr sin single sizeof sleep sort space "
    "spc sqr static step stop str string strptr sub swap switch tab tan then thread time timer to trace "
    "trim try type ubound ucase union until using val variant varptr wend while width word write xor";

// SAS macro statements for set 0, with the percent sign as part of the word, so that %if of the
// macro language is apart from the if of a data step in kSas3. %then, %to and %while are
// continuations and are listed as well.
constexpr char kSas0[] =
    "%abort %by %copy %display %do %else %end %global %goto %if %input %label %let %local %macro %mend "
    "%put %return %symdel %syscall %sysexec %syslput %sysmacdelete %sysmstoreclear %sysrput %then %to "
    "%until %while %window %include %list %run";

// The words that begin and end the steps of a SAS program, set 1: data and proc open a step, run
// and quit end it. They are in a list of their own because they give a program its structure.
constexpr char kSas1[] =
    "data proc run quit";

// SAS macro functions for set 2, each with its percent sign. Names that begin with q, such as
// %qscan beside %scan, return their result quoted, and both forms need an entry.
constexpr char kSas2[] =
    "%bquote %nrbquote %eval %index %length %nrquote %nrstr %qscan %qsubstr %qsysfunc %quote %qupcase "
    "%scan %str %substr %superq %symexist %symglobl %symlocal %sysevalf %sysfunc %sysget %sysprod "
    "%unquote %upcase %lowcase %qlowcase %left %qleft %trim %qtrim %cmpres %qcmpres %verify %datatyp "
    "%compstor";

// SAS statements and functions for set 3, without a percent sign. Names such as if, do and length
// appear in the macro lists too, but with the sign in front, so the words are not equal and the
// sets do not overlap there.
constexpr char kSas3[] =
    "by cards datalines delete do else end file filename format if infile input keep label length "
    "libname merge options output put rename retain set then title to until update where while drop "
    "array abs ceil floor int round mean sum min max n nmiss std var log log10 exp sqrt substr scan "
    "index upcase lowcase trim left right strip compress cats";

// Stata commands for set 0. Stata lets a command be shortened, and the usual short forms are
// entries of their own: gen for generate, reg for regress, tab for tabulate. A shortening that is
// not listed, such as su, is not coloured.
constexpr char kStata0[] =
    "by bysort capture quietly noisily if in using foreach forvalues while continue break program end "
    "local global tempvar tempname tempfile scalar matrix gen generate replace drop keep sort merge "
    "append use save clear display regress reg summarize sum tabulate tab list count egen label format "
    "encode decode reshape collapse preserve restore set";

// Stata's storage types for set 1. str is the stem of types such as str20, where the number gives
// the length, and strL the type for long text, with its capital L as written in code.
constexpr char kStata1[] =
    "byte int long float double str strL";

// Asymptote keywords for set 0. controls, tension, atleast and curl are words of path expressions
// and would be plain names elsewhere; they are at the front of the list, before the statements
// that resemble C.
constexpr char kAsymptote0[] =
    "and controls tension atleast curl if else while for do return break continue struct typedef new "
    "access import from include static public private operator this";

// Types of Asymptote for set 1. Plain geometry comes as pair and path and its spatial counterpart
// as triple and path3. guide differs from path in that its curve is not yet fixed.
constexpr char kAsymptote1[] =
    "void bool bool3 int real string pair triple transform guide path pen picture frame file path3 "
    "guide3 surface revolution light material projection tensionSpecifier curlSpecifier position code";

// Csound opcodes for set 0. Variants made for different rates or interpolations have their own
// names: oscil, oscili and oscil3 are three entries. instr, endin, opcode and endop frame a
// definition and stand at the end.
constexpr char kCsound0[] =
    "adsr alpass areson aresonk atone atonek balance biquad butbp butbr buthp butlp buzz chnget chnset "
    "clip comb convolve cpspch cps2pch dcblock delay delayr delayw deltap deltapi diskin diskin2 dispfft "
    "display downsamp envlpx expon expseg fft filelen fin flanger fof follow foscil foscili fout ftgen "
    "gain gbuzz grain granule hilbert in ins interp jitter limit line linen linseg linsegr locsig "
    "logbtwo lowpass2 lpf18 madsr mandol marimba max midiin moog moogladder moogvcf mpulse noise octave "
    "oscil oscil3 oscili out outs outq pan pan2 pareq pinkish pitch pluck poscil port portk pvsanal "
    "pvsynth rand randh randi reinit release reson resonk reverb reverb2 rms samphold sfload sfplay "
    "soundin space spat3d streson table tablei tablew tone tonek upsamp vco vco2 vdelay waveset weibull "
    "wguide1 wguide2 xadsr xin xout xtratim zkr zkw instr endin opcode endop";

// Names set in the header of a Csound orchestra, for set 1: sample rate, control rate, their ratio
// ksmps, the number of channels and the full-scale level 0dbfs, which starts with a digit and yet
// is a name. sr, kr and ksmps depend on each other, since sr divided by kr gives ksmps.
constexpr char kCsound1[] =
    "sr kr ksmps nchnls 0dbfs nchnls_i";

// KiXtart commands for set 0 in lower case. It holds block words such as endselect and until next
// to commands such as shell. In a script a function from kKixtart1 is used in an expression,
// whereas a command begins a statement.
constexpr char kKixtart0[] =
    "beep big break call cd cls color cookie1 copy debug del dim display do until exit flushkb for each "
    "next function endfunction get gets global go gosub goto if else endif md move password play quit rd "
    "redim return run select case endselect set setl setm settime shell sleep small use while loop in "
    "step to include not and or";

// KiXtart functions for set 1, in lower case like the commands. at and box draw on the console,
// while readvalue, addkey and their kind work on the registry. exist and existkey are different
// functions and both are listed.
constexpr char kKixtart1[] =
    "abs addkey addprinterconnection addprogramgroup addprogramitem asc ascan at backupeventlog box cdbl "
    "chr cint cleareventlog close comparefiletimes createobject cstr dectohex delkey "
    "delprinterconnection delprogramgroup delprogramitem deltree delvalue dir enumgroup enumipinfo "
    "enumkey enumlocalgroup enumvalue execute exist existkey expandenvironmentvars fix formatnumber "
    "freefilehandle getdiskspace getfileattr getfilesize getfiletime getfileversion getobject iif "
    "ingroup instr instrrev int isdeclared join kbhit keyexist lcase left len loadhive loadkey logevent "
    "logoff ltrim memorysize messagebox open readline readprofilestring readtype readvalue "
    "redirectoutput right rnd round rtrim savekey sendkeys sendmessage setascii setconsole "
    "setdefaultprinter setfileattr setfocus setoption setsystemstate settitle setwallpaper "
    "showprogramgroup shutdown sidtoname split srnd substr trim ubound ucase unloadhive val vartype "
    "vartypename writeline writeprofilestring writevalue";

// KiXtart macros for set 2, values about the machine and the user such as userid and curdir. The
// at sign they carry in a script is left out here, because the lexer skips it before the lookup:
// "@USERID" is asked for as userid.
constexpr char kKixtart2[] =
    "address build color comment cpu crlf csd curdir date day domain dos error fullname homedir "
    "homedrive homeshr hostname inwin ipaddress0 kix lanroot ldomain ldrive lm logonmode longhomedir "
    "lserver maxpwage mdayno mhz month monthno msecs onwow64 pid primarygroup priv productsuite "
    "producttype pwage ras result rserver scriptdir scriptexe scriptname serror sid site startdir "
    "syslang ticks time tssession userid userlang wdayno wksta wuserid ydayno year ipaddress1 ipaddress2 "
    "ipaddress3";

// Predefined symbols of Lout for set 0. The at sign is part of the name, and the capitals are
// exact. @SetColour and @SetColor are two spellings of one symbol, and the pairs with Sys, such as
// @Include and @SysInclude, differ in where they look for a file.
constexpr char kLout0[] =
    "@Begin @End @Include @SysInclude @Database @SysDatabase @Use @Open @Case @Yield @BackEnd @Char "
    "@Font @Space @YUnit @ZUnit @Break @Underline @SetColour @SetColor @Outline @Language @CurrLang "
    "@FamilyName @FaceName @Null @PageLabel @Graphic @PlainGraphic @IncludeGraphic @SysIncludeGraphic";

// Words that open a definition in Lout, for set 1. They have no at sign, unlike the symbols of
// kLout0, and so can be taken for ordinary text when they occur in a paragraph.
constexpr char kLout1[] =
    "def export import extend macro";

// Words used within a Lout definition, for set 2: kinds of parameter such as left, right and body,
// and attributes such as precedence and associativity. right is both a parameter and an
// associativity and needs one entry.
constexpr char kLout2[] =
    "above below body associativity compulsory into left named precedence right open";

// MetaPost words in one set, primitives and the macros of its plain format alike: def and primary
// beside fullcircle and buildcycle. xpart and ypart read the parts of a pair. TeX material is
// fenced by btex or verbatimtex and etex, which are listed too.
constexpr char kMetapost0[] =
    "addto also and atleast beginfig begingroup bot boolean bp btex buildcycle char clip cm color "
    "controls curl currentpen cutafter cutbefore cycle dashed decimal def dir direction div dotlabel "
    "down downto draw drawarrow drawoptions else elseif end enddef endfig endfor endgroup etex exitif "
    "expr false fi fill filldraw for forever fullcircle hide if image in input intersectiontimes known "
    "label left length let lft max min mm mod not numeric odd of or origin pair path pen pencircle "
    "pensquare pickup point primary reverse right rotated round rt save scaled secondary shifted sqrt "
    "step str string subpath suffix tertiary text then thru top transform transformed true unfill "
    "unitsquare unknown until up upto vardef verbatimtex whatever withcolor withpen xpart xscaled ypart "
    "yscaled";

// Spice control lines and interpreter commands for set 0. Control lines start with a dot in a
// netlist, as ".tran", and are stored without it. The names from alias on are commands of the
// interactive part, such as let, write and asciiplot.
constexpr char kSpice0[] =
    "ac alter control csparam dc disto end endc endl ends four func global ic include lib measure meas "
    "model net nodeset noise op option options param plot print probe pz save sens step subckt temp tf "
    "tran width alias cd define delete destroy diff display echo edit fft fourier help history let load "
    "quit reset resume run set setplot shell shift show source spec status stop trace undefine unlet "
    "unset version where write asciiplot gnuplot hardcopy iplot linearize listing rusage setscale "
    "settype showmod transpose unalias wrdata";

// Functions used in Spice expressions, for set 1: mathematics, and the parts of a complex value
// such as mag, ph, re and im. j is a function here too, which multiplies by the imaginary unit.
constexpr char kSpice1[] =
    "abs acos acosh asin asinh atan atanh avg cos cosh db deriv exp floor ceil im imag j length ln log "
    "log10 mag max mean min ph phase re real sin sinh sqrt stddev tan tanh vector";

// Parameter words of Spice for set 2: dec, oct and lin for the spacing of a sweep, and pulse, pwl,
// sffm and am for the shape of a source. They follow a control line or a source definition and do
// not begin a line.
constexpr char kSpice2[] =
    "dec lin oct pulse pwl sffm am";

// Keywords of Abaqus input files, stored without the star that starts them in a file. They are in
// set 2, with sets 0 and 1 left empty in the row. Two stars begin a comment, which is the marker
// the row gives. A keyword of two words, such as "solid section", is matched through its parts
// when they are listed.
constexpr char kAbaqus2[] =
    "amplitude assembly beam boundary buckle cload conditions contact controls coupling density dload "
    "dsload elastic element elgen elset end expansion field frequency heading include initial instance "
    "material ngen node nset orientation output part plastic restart shell solid static step surface "
    "temperature transform spring";

// Commands of APDL for set 1, abbreviated as the language is used: k, l, a and e make geometry and
// elements, ksel to esel choose among them. Commands that begin with a slash or a star have their
// own sets. The row leaves set 0 empty, which places this list second.
constexpr char kApdl1[] =
    "a allsel amesh asel d e esel et f fini k ksel l lmesh lsel mp n nsel r sf solve type vmesh vsel";

// APDL commands that begin with a slash, for set 2; the slash is part of the entry. They choose a
// processor, /prep7 or /solu, or set up display and files. /post1 and /post26 are two processors,
// one for a moment and one for a history over time.
constexpr char kApdl2[] =
    "/prep7 /solu /post1 /post26 /clear /title /units /view /show /eof /exit /input /output /com";

// APDL commands that begin with a star, for set 3, the programming part of the language:
// variables, loops and conditions. A bare star is multiplication, so the name after it has to be
// part of the entry.
constexpr char kApdl3[] =
    "*abbr *afun *ask *cfclos *cfopen *cfwrite *create *dim *do *dowhile *else *elseif *end *enddo "
    "*endif *exit *get *go *if *list *msg *repeat *return *set *status *vwrite";

// Baan words in one set, where the statements of the language and those of its embedded queries
// are mixed, as in a program: for and endfor beside select, selectdo and endselect. The short
// comparison words eq, ge, gt, le, lt and ne are operators.
constexpr char kBaan0[] =
    "alike all and array as asc at avg base based between boolean both break bset by call case cast "
    "chart clear clearunref common const continue count cross current_date current_timestamp date debug "
    "default delete deleteempty deleteerror desc dim distinct dll dllusage domain double else empty end "
    "endcase enddelete enddllusage endfor endfunctionusage endif endselect endupdate endwhile eq escape "
    "exists extern false fatal field first fixed for from fullouter function functionusage ge global "
    "goto group gt having hint hints if in include index inner input inrange integer is join label last "
    "le leading left like long lt max mb menu min multibyte ne no nodebug not notransactions nowarnings "
    "null on or order ordered outer path pi prepared print prompt question raw real ref reference refers "
    "repeat retry return right row rows select selectbind selectdo selectempty selecteos selecterror "
    "sepascending setunref size smallfirst smallint static step sticky stop string subhint sum table "
    "then timestamp to trailing trim true union unref until update updateempty updateerror use used void "
    "while with";

// Clarion statements for set 0, in upper case. OF and OROF are the branches of CASE and are
// separate words. Sets 1 to 3 of the row are empty, as the next Clarion list belongs to set 4.
constexpr char kClarion0[] =
    "ACCEPT BREAK BY CASE CHOOSE CYCLE DO ELSE ELSIF END EXECUTE EXIT FUNCTION GOTO IF INCLUDE LOOP "
    "MEMBER NEW NULL OF OROF PARENT PROCEDURE PROGRAM RETURN ROUTINE SELF THEN TIMES TO UNTIL WHILE CODE "
    "DATA MAP MODULE";

// Clarion words that describe windows, reports and data, for set 4, such as COLOR, CURSOR and
// EXTERNAL. The position is what matters: the three empty places before it in the row hold the
// lists the lexer keeps for other kinds of word.
constexpr char kClarion4[] =
    "ABOVE ABSOLUTE ALRT ANGLE AUTO AUTOSIZE AVE BINARY BOXED CAP CENTER CENTERED CHECK CLIP COLOR "
    "COLUMN CURSOR DEFAULT DIM DLL DOCUMENT DOUBLE DRIVER DROPID ENCRYPT EXTEND EXTERNAL FILL FILTER "
    "FIRST FLAT FONT FORMAT FULL GRAY HIDE HLP ICON IMM IMPLEMENTS INS";

// KVIrc script statements for set 0, with alias and class, which define. internal is a modifier
// for functions of a class. Statements resemble C, while most commands of the language are not in
// the list.
constexpr char kKvirc0[] =
    "break case class continue default do else for foreach if internal return switch while alias";

// Functions and values of KVIrc scripts for set 1. In a script a function is called with a dollar
// sign in front, which is not part of the entry. this is the object a method works on.
constexpr char kKvirc1[] =
    "array hash length str sprintf true false null this";

// PL/M reserved words in a single set. minus and plus are operators with carry and differ from the
// signs. based and at place a variable in memory, and interrupt and reentrant describe procedures.
// Types such as byte and address are in the same list.
constexpr char kPlm0[] =
    "address and at based by byte call case data declare disable do else enable end eof external go goto "
    "halt if initial interrupt label literally minus mod not or plus procedure public reentrant return "
    "structure then to while xor integer real word";

// Control words of PowerPro scripts for set 0. jump and quit leave the normal flow of a script.
// Functions and services are in kPowerpro1, which makes the two styles differ.
constexpr char kPowerpro0[] =
    "and break continue do else elseif endfor endfunction endif endwhile for function if jump quit while";

// Services and commands of PowerPro for set 1. In a script most are used with a dot and an action
// after them, as in "win.close", and the word before the dot is what is matched.
constexpr char kPowerpro1[] =
    "clip env exec file flag float format keys mouse note run win window wait cl debug";

// Progress ABL words for set 0. A hyphen joins the parts of many of them, such as no-lock,
// temp-table and prompt-for, and is part of the word, so no alone does not match no-lock. Block
// words such as do and procedure stand here for their colour and again in the next two lists for
// their structure.
constexpr char kAbl0[] =
    "accumulate add alias all and any append apply as ascending assign at available avg backwards before "
    "begins bell break buffer buffer-copy by can-do can-find case-sensitive centered character chr class "
    "clear close color column-label compile connect connected count create current current-changed "
    "current-value cursor database date datetime day dde decimal default define delete descending "
    "dictionary disable disconnect display distinct do down drop dynamic-function each editing else "
    "empty enable end entry error escape exclusive-lock exists export extent false fetch field fields "
    "find first first-of for form format frame from function get go-on handle if import in index initial "
    "input insert integer into is join key label last last-of leave length like locked log logical "
    "lookup lower matches max maximum message method minimum modulo month new next no no-error no-lock "
    "no-undo not now null num-entries of on open or otherwise output page parameter pause preselect "
    "primary private procedure prompt-for protected public publish put query quit r-index "
    "rcode-information read-only recid record release repeat replace retry return returns rowid run save "
    "scroll search self set share-lock skip source space static stop string subscribe substring sum "
    "super table temp-table then this-object time to today trigger true undo unformatted unique "
    "unsubscribe update upper use using validate value var view when where while widget window with "
    "word-index workfile write yes browse button catch combo-box editor entered finally fill-in "
    "frame-value hide radio-set selection-list slider toggle-box viewer-only";

// ABL words that open a block when they begin a statement, for set 1. The same words can occur
// inside a statement, such as the class in "new class", where no block begins, so the lexer checks
// the position for this set. They are also in kAbl0 or take the same style.
constexpr char kAbl1[] =
    "case catch class constructor destructor enum finally for function interface method on procedure "
    "repeat";

// The ABL word that opens a block wherever it stands in a statement, for set 2. do follows then,
// else or on, as in "if x then do:", so the rule of kAbl1, which looks at the start of a
// statement, would miss it.
constexpr char kAbl2[] =
    "do";

// Words picked out in ABL comments, for set 3. The list is separate from kTaskMarkers because that
// one belongs to the cpp lexer, and it holds three markers instead of six.
constexpr char kAbl3[] =
    "TODO FIXME XXX";

// Scriptol words in one set: statements, types such as dyn and natural, and the values nil, null,
// true and false. let and scan are forms of loops and blocks peculiar to the language. The row
// gives no file extension.
constexpr char kScriptol0[] =
    "alias array as boolean break case catch const constructor continue define die do dyn else elsif "
    "enum error exception extends false file finally for forever from function global if import in "
    "include int integer let load match natural nil not null number object or otherwise private "
    "protected public real return scan step super text then this to true try until var while with yield "
    "sol";

// Specman E keywords for set 0. Many read like plain English, as constraints and coverage are
// written almost as sentences: "keep x in range", with is, also and first used to extend a method.
// No file extension is given in the row, as .e belongs to Eiffel.
constexpr char kSpecman0[] =
    "all also and as assert assume before by case change check compute computed cover covered cycle "
    "default define do down each else emit empty end event expect extend fail first for from gen global "
    "if import in index inline is item keep key like line list matching me method not of on only or out "
    "package print prev pass range reverse select sequence soft start step struct sys then to true try "
    "type unit until using var when while with within";

// Constants of Specman E for set 1, in upper case, which is how the language writes them.
// kSpecman0 has true in lower case, a different word to an exact comparison.
constexpr char kSpecman1[] =
    "TRUE FALSE NULL";

// Structured Text keywords for set 0, in lower case. Blocks end with a word of their own, end_ and
// the opening word joined by an underscore, so the pairs are two entries each. The var_ family
// tells where a variable belongs: input, output, global, temporary.
constexpr char kStructuredtext0[] =
    "action and at by case constant continue do else elsif end_action end_case end_for end_function "
    "end_function_block end_if end_program end_repeat end_step end_struct end_transition end_type "
    "end_var end_while exit false for from function function_block if initial_step interface method mod "
    "not of on or program property repeat retain return step struct task then to transition true type "
    "until using var var_external var_global var_in_out var_input var_output var_temp while with xor";

// Elementary types of Structured Text for set 1. Sizes are told by a prefix, s for short, d for
// double and l for long, and u marks unsigned, so sint, int, dint and lint are four widths. tod
// and dt are short forms of time_of_day and date_and_time, listed beside them.
constexpr char kStructuredtext1[] =
    "bool byte word dword lword sint int dint lint usint uint udint ulint real lreal time date "
    "time_of_day tod date_and_time dt string wstring";

// Standard functions and function blocks of Structured Text for set 2: arithmetic and comparison
// by name, conversions such as bool_to_int, then timers (ton, tof, tp), counters (ctu, ctd, ctud),
// edge triggers and latches.
constexpr char kStructuredtext2[] =
    "abs sqrt ln log exp sin cos tan asin acos atan expt add mul sub div move shl shr rol ror max min "
    "limit mux gt ge eq le lt ne len left right mid concat insert delete replace find trunc bool_to_int "
    "int_to_real real_to_int to_int to_real to_string r_trig f_trig ton tof tp ctu ctd ctud sr rs";

// Built-in functions of TACL for set 0; the number sign is part of each name, as in #if and #set.
// The same name without the sign would be a command or a variable. The row leaves set 1, labels,
// empty.
constexpr char kTacl0[] =
    "#if #then #else #case #loop #while #do #push #pop #set #output #input #def #frame #unframe #return "
    "#result";

// TACL commands for set 2, written without a number sign. logon, fup and status are typed at the
// prompt as well as used in scripts.
constexpr char kTacl2[] =
    "run file volume status logon logoff fup peruse sqlci info purge rename files time wait system env";

// TADS 3 keywords in one set, with the names of call context such as targetobj, definingobj and
// argcount, which the language provides as pseudo-variables. grammar, dictionary and propertyset
// belong to the parts that describe player input.
constexpr char kTads30[] =
    "abstract argcount break case catch class construct continue default definingobj delegated "
    "dictionary do else enum export extern false finally for foreach formatstring function goto grammar "
    "if inherited intrinsic local modify nil object operator propertyset replace return self static "
    "switch targetobj targetprop template throw token transient true try while new";

// TAL words in one set. scan and rscan search memory forward and backward, and subproc is a
// procedure nested in a proc. main, resident and callable are attributes of a procedure.
constexpr char kTal0[] =
    "and assert begin by call callable case cpep do drop else end entry external fixed for forward goto "
    "if int interrupt label literal lor main not of or other priv proc real resident return rscan scan "
    "stack store string struct subproc then to until use variable while xor unsigned define block";

// Commands of the TCC and TCMD shells in one set, in lower case. It is a separate list from
// kBatch0, with additions such as cdd, gosub, iff, screen and ffind. iff opens a block and is
// another command than if.
constexpr char kTcmd0[] =
    "alias assoc attrib beep break call cancel cd cdd chcp cls color copy date del dir dirs do echo "
    "echos endlocal exit ffind for free ftype function global gosub goto help history iff if inkey input "
    "list lock log md memory mklnk move on option path pause popd prompt pushd quit rd reboot rem ren "
    "return screen select set setdos setlocal shift start switch tee text time timer title touch tree "
    "type unalias unset ver verify vol which";

// DataFlex words for set 0: statements, declarations and types together. class, object, procedure
// and function are here for their style, and once more in kDataflex1 for the folding.
constexpr char kDataflex0[] =
    "move to if else begin end while loop repeat until for from procedure function class object property "
    "send get set string integer number boolean date real handle address returns self case break use "
    "open close find clear save delete";

// DataFlex words that open a scope, for set 1. Each has its partner at the same place in
// kDataflex2, begin with end and class with end_class, up to struct with end_struct. A pair must
// be added or removed together, otherwise the fold levels no longer balance.
constexpr char kDataflex1[] =
    "begin class object procedure function struct";

// DataFlex words that close a scope, for set 2, in the order of kDataflex1. The underscore is part
// of the word, so end_class is not matched by end.
constexpr char kDataflex2[] =
    "end end_class end_object end_procedure end_function end_struct";

// Hollywood keywords for set 0 in lower case. The blocks close with their own words, endif,
// endfunction and endswitch. Functions are split off into kHollywood1.
constexpr char kHollywood0[] =
    "and block break case continue default dim do else elseif end endfunction endif endswitch for "
    "forever function global gosub goto if in local next nil not or repeat return step switch then to "
    "until wend while xor";

// A small choice of Hollywood functions for set 1, mostly for output and for brushes, the images
// of the language. Other commands keep the plain style.
constexpr char kHollywood1[] =
    "debugprint print nprint wait waitleftmouse displaybrush loadbrush createbrush box setcolor";

// ECL words in one set: record operations such as dedup, rollup and normalize, attributes such as
// keyed and persist, and plain functions such as sqrt. ECL ignores case, and the list is in lower
// case.
constexpr char kEcl0[] =
    "after all and any as before between case choose choosen const default descend dedup distribute "
    "distributed error evaluate except exists export fail failure fetch first from full function global "
    "group grouped hash having if import in inner interface join joined keep keyed last left limit local "
    "lookup macro map max merge min module named normalize not only or outer output overwrite parallel "
    "partition persist pipe power project random range rank record regexfind regexreplace rollup round "
    "roundup row sample sequential set sort sorted sqrt store sum table then transform trim true type "
    "union unsorted update use validate virtual when which within xml";

// DMAP statements in one set. DO with ENDDO and IF with ENDIF frame blocks, and equivx, append and
// dbview work on data blocks. add and add5 are separate modules for two and for up to five inputs.
constexpr char kDmap0[] =
    "add add5 alter append begin call compile dbdelete dbview diagonal do else end enddo endif equivx if "
    "message type";

// DMIS major words for set 0, in upper case. The language cuts longer words to six letters, which
// explains spellings such as INCLUD, EXTFIL and FILNAM; correcting one to its full form would stop
// it from matching. The words of kDmis4 and kDmis5 are here too, for their colour.
constexpr char kDmis0[] =
    "ACLRAT ALGDEF ASSIGN BADTST BOUND CALIB CASE CLMPID CLMPSN CLOSE CONST CRGDEF CRMODE CROSCL CRSLCT "
    "CUTCOM CZONE CZSLCT DATDEF DATSET DECL DECPL DELETE DEVICE DFTCASE DISPLY DMEID DMESWI DMIS DMISMD "
    "DMISMN DO ELSE ENDAS ENDCAS ENDDO ENDFIL ENDGO ENDIF ENDMES ENDMAC ENDSEL EQUATE ERROR EVAL EXTENS "
    "EXTFIL FEAT FEDRAT FILDEF FILNAM FINPOS FIXTID FIXTSN FLY GEOALG GEOM GOHOME GOTARG GOTO GROUP IF "
    "INCLUD ITERAT JUMPTO KEYCHR LITDEF LOCATE LOTID MACRO MATDEF MEAS MFGDEV MODE OBTAIN OPEN OPERID "
    "OUTPUT PAMEAS PARTID PARTRV PARTSN PLANID POP PRCOMP PREVOP PROCID PROMPT PSTHRU PTBUFF PTMEAS PUSH "
    "QISDEF RAPID RECALL REFMNT REPORT RESUME RMEAS ROTAB ROTATE ROTDEF ROTSET SAVE SCNMOD SCNSET SELECT "
    "SENSOR SNSDEF SNSET SNSGRP SNSLCT SNSMNT TECOMP TEXT THLDEF TOL TOOLDF TRANS UNITS VALUE VFORM "
    "WINDEF WKPLAN WRIST XTERN XTRACT";

// DMIS words that open a fold, set 4 of the lexer. Their partners in kDmis5 are ENDDO, ENDIF,
// ENDMAC for MACRO, ENDSEL for SELECT and ENDCAS for CASE and DFTCASE. Sets 1 to 3 stay empty in
// the row so that the two folding lists keep their places.
constexpr char kDmis4[] =
    "CALIB DO IF MACRO SELECT CASE DFTCASE";

// DMIS words that close a fold, for set 5. ENDCAS ends both kinds of branch, CASE and DFTCASE, so
// there are fewer closing than opening words. The six-letter forms are the real ones.
constexpr char kDmis5[] =
    "ENDDO ENDIF ENDMAC ENDSEL ENDCAS ENDMES";

// E-Script keywords for set 0. Each block has its own closing word, such as endforeach and
// endprogram. program is the entry of a script, while use brings in a module. The functions are in
// kEscript1.
constexpr char kEscript0[] =
    "basic break case const continue default do else elseif endcase endforeach endfunction endif "
    "endprogram endwhile endfor exit for foreach function global if include local program return use var "
    "while and or not unused";

// Some functions of E-Script for set 1. sleep counts seconds and sleepms milliseconds, and both
// are listed because one name does not cover the other.
constexpr char kEscript1[] =
    "print sleep sleepms syslog typeof len cint";

// FlagShip statements for set 0, an xBase language, in lower case. Beside control words there are
// the storage classes local, static, private, public and memvar, and the words of its classes,
// such as inherit and method.
constexpr char kFlagship0[] =
    "and begin break case class clear declare default do else elseif end endcase enddo endfor endif "
    "endsequence endwhile exit external field for function global if in include local loop memvar next "
    "nil not or otherwise parameters private procedure public recover request return select sequence "
    "static step to use while with method data inherit endclass var create export hidden protected";

// Standard functions of FlagShip for set 1: strings, dates and the db functions that move through
// a table. dtoc and dtos both turn a date into text but in different orders, hence two entries.
// date is its own word beside ctod, which goes the other way.
constexpr char kFlagship1[] =
    "abs alltrim asc at bof chr ctod date day dbappend dbclosearea dbgobottom dbgotop dbseek dbskip "
    "deleted dtoc dtos empty eof found int len lower ltrim max min month recno replicate round rtrim "
    "space str substr time trim upper val year";

// Output functions of FlagShip for set 2. qout and qqout are what the question mark commands turn
// into, the first with a new line and the second without.
constexpr char kFlagship2[] =
    "qout qqout alert outstd";

// Documentation tags for FlagShip comments, set 3. They are stored bare, without the sign that
// introduces them, like the tags of the other rows.
constexpr char kFlagship3[] =
    "author param return see since brief todo";

// GAP keywords for set 0. Two blocks end with the opening word reversed or shortened, if with fi
// and do with od, while a function ends with end. Assert has a capital as it is a statement
// spelled that way, and GAP respects case.
constexpr char kGap0[] =
    "and atomic break continue do elif else end false fi for function if in local mod not od or readonly "
    "readwrite rec repeat return then true until while Assert";

// Functions of the GAP library for set 1. Library names begin with a capital, which keeps them
// apart from the keywords of kGap0; List here is a function that builds a list, as well as a
// common word.
constexpr char kGap1[] =
    "Print Length Size Add Append List Filtered ForAll ForAny Sum Product";

// Magik words for set 0: scope and method modifiers such as global and private, the values true,
// false and unset, the objects self and super, and operators. A Magik source writes them with an
// underscore in front, as "_self", and that underscore is not part of the entries in the Magik
// lists.
constexpr char kMagik0[] =
    "abstract allresults and andif class clone constant default dynamic false gather global handling "
    "import is isnt iter local locking maybe not or orif package primitive private recursive scatter "
    "self super thisthread throw true unset xor cf div mod";

constexpr char kMagik1[] =
    "pragma";

// Magik words that frame a larger unit, for set 2: block, proc, method, protect, try, catch, loop
// and lock. An opening word and its closing form with end stand next to each other, apart from
// lock, which comes last by itself.
constexpr char kMagik2[] =
    "block endblock proc endproc method endmethod protect endprotect try endtry catch endcatch loop "
    "endloop lock";

// Magik words for choices and loops, set 3. loop and endloop are not here but in kMagik2, so for,
// over and while share this style while the loop they control has the other one. loopbody and
// leave are used inside such a loop.
constexpr char kMagik3[] =
    "if then elif else endif for over while loopbody continue leave return finally when";

// Names of characters in Magik for set 5. In a source they follow a percent sign, as in "%space"
// or "%newline", which is not part of the entry. return is here as the character and is also a
// statement in kMagik3. Set 4 is left empty in the row.
constexpr char kMagik5[] =
    "space tab newline return null bell backspace formfeed escape";

// Bullant keywords in one set. A large part are words for contracts and documentation, such as
// require, ensures, precondition and author. The row has block comment markers that are words,
// @off and @on, and no file extension.
constexpr char kBullant0[] =
    "abstract all ancestor and application assert attributes author begin callback class concrete config "
    "constants construct continue depends description downcast driver elif else ensures error exception "
    "exposure extension false fatal final function generics glyph help hidden host immutable in inherits "
    "is kernel label leave library locals mutable none not null obsolete ok old on or platform "
    "postcondition precondition private public raise readonly record release require requires rescue "
    "retry return self then throw trap true try type unknown until vendor virtual when while with sub "
    "debug";

// ASN.1 keywords for set 0, in upper case, as the language gives a lower-case word another
// meaning. The hyphen is part of names such as ABSTRACT-SYNTAX and PLUS-INFINITY. Two hyphens
// begin a comment, which is the marker of the row, so an entry may hold one hyphen but not two in
// a row.
constexpr char kAsn10[] =
    "ABSENT ABSTRACT-SYNTAX ALL APPLICATION AUTOMATIC BEGIN BY CHARACTER CLASS COMPONENT COMPONENTS "
    "CONSTRAINED CONTAINING DEFAULT DEFINITIONS EMBEDDED ENCODED END ENUMERATED EXCEPT EXPLICIT EXPORTS "
    "EXTENSIBILITY EXTERNAL FALSE FROM IDENTIFIER IMPLICIT IMPLIED IMPORTS INCLUDES INSTANCE "
    "INTERSECTION MAX MIN MINUS-INFINITY NULL OF OPTIONAL PATTERN PDV PLUS-INFINITY PRESENT PRIVATE "
    "SETTINGS SIZE STRING SYNTAX TAGS TRUE TYPE-IDENTIFIER UNION UNIQUE UNIVERSAL WITH OBJECT VALUE";

// Clause names of management information modules for set 1, such as MAX-ACCESS, STATUS and
// DESCRIPTION. They are used in .mib files, which are written in a dialect of ASN.1 and share its
// row.
constexpr char kAsn11[] =
    "ACCESS AGENT AUGMENTS CONTACT-INFO DESCRIPTION DISPLAY-HINT ENTERPRISE INDEX LAST-UPDATED "
    "MAX-ACCESS MIN-ACCESS ORGANIZATION REFERENCE REVISION STATUS";

// ASN.1 types for set 3. Some are two words, "BIT STRING" and "OCTET STRING", and are entered as
// BIT and OCTET, with STRING in kAsn10. SEQUENCE and SET also serve for lists, as "SEQUENCE OF".
// Set 2 of the row is empty.
constexpr char kAsn13[] =
    "BIT BOOLEAN BMPString GeneralString GeneralizedTime GraphicString IA5String INTEGER ISO646String "
    "NumericString OCTET ObjectDescriptor PrintableString REAL RELATIVE-OID SEQUENCE SET T61String "
    "TeletexString UTCTime UTF8String UniversalString VideotexString";

// Avenue statements for set 0. Avenue does almost everything through requests to objects, so its
// keywords are few and the rest of a script are names. nil is listed here, true and false in
// kAvenue1.
constexpr char kAvenue0[] =
    "and av break by class continue else elseif end exit for if in is nil not or return self then while "
    "xor";

// The booleans of Avenue for set 1, a separate list so that they can have another style than the
// statements.
constexpr char kAvenue1[] =
    "true false";

// AviSynth's language words for set 0. A script is mostly a chain of filters, so this list is
// short. yes and no are other spellings of true and false.
constexpr char kAvisynth0[] =
    "true false yes no return global function try catch if else while";

// AviSynth's built-in filters for set 1, in lower case because the language ignores case. Filters
// with a fixed number in the name are matched whole, as converttorgb32 and spline36resize. Filters
// from plugins would belong to set 2, which the row leaves empty.
constexpr char kAvisynth1[] =
    "avisource directshowsource imagesource blankclip colorbars version addborders crop letterbox "
    "overlay layer mask merge blur sharpen levels tweak coloryuv greyscale invert converttorgb "
    "converttorgb32 converttoyuy2 converttoyv12 bicubicresize bilinearresize lanczosresize pointresize "
    "spline36resize trim alignedsplice unalignedsplice assumefps changefps convertfps selecteven "
    "selectodd reverse fadein fadeout";

// Functions of AviSynth that work on numbers and strings, for set 3. They return a value, whereas
// the filters of kAvisynth1 return a clip. default and defined deal with optional arguments of a
// function.
constexpr char kAvisynth3[] =
    "abs ceil floor round sqrt sin cos pi rand min max string value hexvalue chr lcase ucase strlen "
    "revstr leftstr rightstr midstr findstr exist default defined eval select";

// Nix keywords for set 0. The language is small: let with in, if with then and else, and inherit,
// rec, with and assert. or is a keyword after an attribute, where it gives a default. The literals
// true, false and null come from kJson0 in set 1.
constexpr char kNix0[] =
    "assert else if in inherit let or rec then with";

// Nix functions that can be used without the builtins prefix, for set 2, and builtins itself.
// Their mixed case is exact, as in baseNameOf. derivation is the function that all packages
// finally come down to.
constexpr char kNix2[] =
    "abort baseNameOf builtins derivation dirOf fetchGit fetchTarball fetchurl import isNull map "
    "placeholder removeAttrs throw toString fetchTree";

// Visual Prolog's major words for set 0, the ones that open a section or a declaration, such as
// class, predicates and clauses. guard and end belong to the blocks of the language. The lists
// that follow go from here to the small words, the directives and the comments.
constexpr char kVisualprolog0[] =
    "goal namespace interface class implement open inherits supports resolve delegate monitor constants "
    "domains predicates constructors properties clauses facts end guard";

// Minor words of Visual Prolog for set 1: operators, conditions, and modes such as determ, multi
// and nondeterm, which tell how many solutions a predicate can have. if, then and else are here
// for code and again in kVisualprolog2 for directives.
constexpr char kVisualprolog1[] =
    "align and as bitsize catch determ digits div do else elseif externally failure finally from "
    "language mod multi nondeterm or procedure quot rem single then to try";

// Compiler directives of Visual Prolog for set 2, stored without the number sign: "#include" is
// matched as include. Both stringinclude and bininclude take in a file as data, one as text and
// one as bytes.
constexpr char kVisualprolog2[] =
    "bininclude else elseif endif error export externally if import include message options orrequires "
    "quote requires stringinclude then grammarinclude grammargenerate";

// Documentation words of Visual Prolog for set 3, used in comments after an at sign that is left
// out here. end is a word of kVisualprolog0 too, but this set is asked within comments.
constexpr char kVisualprolog3[] =
    "short detail end exception withdomain";

// Opal keywords for set 0, in upper case, the form the language reserves. SIGNATURE and
// IMPLEMENTATION head the two files of a structure, which are the two extensions of the row, sign
// and impl. IF with THEN and FI frames a choice.
constexpr char kOpal0[] =
    "ALL AND ANY AS DATA DEF DERIVE DISCRIMINATORS DESTRUCTORS ELSE EX FI FUN IF IMPLEMENTATION IMPORT "
    "IN INHERIT INJECTIONS INTERFACE INTERNAL LAW LET NOT ONLY OR OTHERWISE PROPERTIES REALIZES "
    "SELECTORS SIGNATURE SORT THE THEN THEORY TYPE WHERE";

// Basic Opal sorts, its name for types, for set 1. The entries are upper case, and the comparison
// is with the word as the lexer reads it from the source.
constexpr char kOpal1[] =
    "BOOL CHAR DENOTATION INT NAT REAL SEQ SET STRING VOID";

// Rebol words for set 0. Rebol has no reserved words in a strict sense: if and while are functions
// like append and first, so control flow and work on series share one list. do runs a block or a
// script.
constexpr char kRebol0[] =
    "all and any append at back break catch copy do either else exit find first foreach forever func "
    "function if insert join last length loop make not or parse print quit reduce repeat return reverse "
    "select switch throw unless until use while";

// Rebol's logic values and none for set 1. on and yes are other names for true, off and no for
// false, so three spellings of each are listed.
constexpr char kRebol1[] =
    "none true false on off yes no";

// The table of languages. A row gives a short id, the name to show, the lexer's own name in its
// exact case (SML, fcST), the extensions without a dot, whole file names, the line comment, the
// two block comment markers, lexer properties as key=value pairs joined by semicolons, and nine
// keyword sets. nullptr means none and keeps the place: SQL leaves set 1 null so that kSql2 stays
// in set 2. Moving a list to another place changes its style or its role in folding.
const BuiltinLanguage kLanguages[] = {
    {"c", L"C", "cpp",
     L"c",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kC0, kC1, kDoxygenTags, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"cpp", L"C++", "cpp",
     L"cpp;cxx;cc;c++;hpp;hxx;hh;h++;h;inl;ipp;tcc;tpp;txx;ixx;cppm",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kCpp0, kCpp1, kDoxygenTags, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"csharp", L"C#", "cpp",
     L"cs;csx;cake",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1;lexer.cpp.triplequoted.strings=1",
     {kCsharp0, kCsharp1, kCsharp2, kCsharp3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"java", L"Java", "cpp",
     L"java;jsh",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;"
     "lexer.cpp.escape.sequence=1;lexer.cpp.triplequoted.strings=1",
     {kJava0, kJava1, kJavadocTags, kJava3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"kotlin", L"Kotlin", "cpp",
     L"kt;kts",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;"
     "lexer.cpp.escape.sequence=1;lexer.cpp.triplequoted.strings=1",
     {kKotlin0, kKotlin1, kKotlin2, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"scala", L"Scala", "cpp",
     L"scala;sc;sbt",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;"
     "lexer.cpp.escape.sequence=1;lexer.cpp.triplequoted.strings=1",
     {kScala0, kScala1, kScala2, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"groovy", L"Groovy", "cpp",
     L"groovy;gvy;gy;gsh;gradle",
     L"jenkinsfile",
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;"
     "lexer.cpp.escape.sequence=1;lexer.cpp.triplequoted.strings=1",
     {kGroovy0, kJava1, kJavadocTags, kGroovy3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"javascript", L"JavaScript", "cpp",
     L"js;mjs;cjs;jsx",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;"
     "lexer.cpp.escape.sequence=1;lexer.cpp.backquoted.strings=2",
     {kJavaScriptKeywords, kJavaScriptBuiltins, kJsdocTags, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"typescript", L"TypeScript", "cpp",
     L"ts;tsx;mts;cts",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;"
     "lexer.cpp.escape.sequence=1;lexer.cpp.backquoted.strings=2",
     {kTypeScriptKeywords, kTypescript1, kJsdocTags, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"objc", L"Objective-C", "cpp",
     L"m",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kObjc0, kObjc1, kDoxygenTags, kObjc3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"objcpp", L"Objective-C++", "cpp",
     L"mm",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kObjcpp0, kObjc1, kDoxygenTags, kObjc3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"go", L"Go", "cpp",
     L"go",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;"
     "lexer.cpp.escape.sequence=1;lexer.cpp.backquoted.strings=1",
     {kGo0, kGo1, nullptr, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"swift", L"Swift", "cpp",
     L"swift",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1;lexer.cpp.triplequoted.strings=1",
     {kSwift0, kSwift1, nullptr, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"actionscript", L"ActionScript", "cpp",
     L"as",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kActionscript0, kActionscript1, kJavadocTags, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"haxe", L"Haxe", "cpp",
     L"hx",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kHaxe0, kHaxe1, kJavadocTags, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"protobuf", L"Protocol Buffers", "cpp",
     L"proto",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kProtobuf0, kProtobuf1, nullptr, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"solidity", L"Solidity", "cpp",
     L"sol",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.enable.preprocessor=0;lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kSolidity0, kSolidity1, kSolidity2, nullptr, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"glsl", L"GLSL", "cpp",
     L"glsl;vert;frag;geom;comp;tesc;tese;mesh;task;rgen;rint;rahit;rchit;rmiss;rcall;vsh;fsh",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kGlsl0, kGlslTypes, nullptr, kGlsl3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"hlsl", L"HLSL", "cpp",
     L"hlsl;hlsli;fx;fxh;shader;cginc;compute;usf;ush",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kHlsl0, kHlslTypes, nullptr, kHlsl3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"cuda", L"CUDA", "cpp",
     L"cu;cuh",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kCuda0, kCuda1, kDoxygenTags, kCuda3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"arduino", L"Arduino", "cpp",
     L"ino;pde",
     nullptr,
     "//", "/*", "*/",
     "lexer.cpp.track.preprocessor=0;lexer.cpp.escape.sequence=1",
     {kArduino0, kArduino1, kDoxygenTags, kArduino3, nullptr, kTaskMarkers, nullptr, nullptr, nullptr}},
    {"html", L"HTML", "hypertext",
     L"html;htm;xhtml;xht;shtml;shtm;hta",
     nullptr,
     nullptr, "<!--", "-->",
     nullptr,
     {kHtmlWords, kJavaScriptKeywords, kVbScriptKeywords, kPythonKeywords, kPhpKeywords, kSgmlWords, nullptr, nullptr, nullptr}},
    {"php", L"PHP", "hypertext",
     L"php;php3;php4;php5;php7;php8;phtml;phps;phpt;inc",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kHtmlWords, kJavaScriptKeywords, kVbScriptKeywords, kPythonKeywords, kPhpKeywords, kSgmlWords, nullptr, nullptr, nullptr}},
    {"asp", L"ASP", "hypertext",
     L"asp;asa",
     nullptr,
     nullptr, "<!--", "-->",
     "asp.default.language=2",
     {kHtmlWords, kJavaScriptKeywords, kVbScriptKeywords, kPythonKeywords, kPhpKeywords, kSgmlWords, nullptr, nullptr, nullptr}},
    {"aspnet", L"ASP.NET", "hypertext",
     L"aspx;ascx;asmx;ashx;asax;master;cshtml;vbhtml;razor",
     nullptr,
     nullptr, "<!--", "-->",
     nullptr,
     {kHtmlWords, kJavaScriptKeywords, kVbScriptKeywords, kPythonKeywords, kPhpKeywords, kSgmlWords, nullptr, nullptr, nullptr}},
    {"jsp", L"JSP", "hypertext",
     L"jsp;jspf;tag",
     nullptr,
     nullptr, "<!--", "-->",
     nullptr,
     {kHtmlWords, kJavaScriptKeywords, kVbScriptKeywords, kPythonKeywords, kPhpKeywords, kSgmlWords, nullptr, nullptr, nullptr}},
    {"vue", L"Vue", "hypertext",
     L"vue",
     nullptr,
     nullptr, "<!--", "-->",
     nullptr,
     {nullptr, kTypeScriptKeywords, kVbScriptKeywords, kPythonKeywords, kPhpKeywords, kSgmlWords, nullptr, nullptr, nullptr}},
    {"svelte", L"Svelte", "hypertext",
     L"svelte",
     nullptr,
     nullptr, "<!--", "-->",
     nullptr,
     {nullptr, kTypeScriptKeywords, kVbScriptKeywords, kPythonKeywords, kPhpKeywords, kSgmlWords, nullptr, nullptr, nullptr}},
    {"xml", L"XML", "xml",
     L"xml;xsd;xsl;xslt;xaml;axaml;csproj;vbproj;fsproj;vcxproj;vcproj;sqlproj;wixproj;proj;"
     L"props;targets;filters;nuspec;nuproj;resx;config;manifest;appxmanifest;vsixmanifest;"
     L"vstemplate;natvis;ruleset;runsettings;plist;svg;rss;atom;kml;gpx;wsdl;xul;dtd;rdf;owl;"
     L"xliff;xlf;storyboard;xib;wxs;wxi;wxl;tld;ui;qrc;fxml;mxml;ps1xml;cdxml;xsc;xss;dita;"
     L"ditamap;opf;ncx;musicxml;dae;tmx",
     nullptr,
     nullptr, "<!--", "-->",
     nullptr,
     {nullptr, kJavaScriptKeywords, nullptr, nullptr, nullptr, kSgmlWords, nullptr, nullptr, nullptr}},
    {"css", L"CSS", "css",
     L"css",
     nullptr,
     nullptr, "/*", "*/",
     nullptr,
     {kCss0, kCss1, kCss2, kCss3Properties, kCss4, kCss5, kCss6, kCss7, nullptr}},
    {"scss", L"SCSS", "css",
     L"scss;sass",
     nullptr,
     "//", "/*", "*/",
     "lexer.css.scss.language=1",
     {kCss0, kCss1, kCss2, kCss3Properties, kCss4, kCss5, kCss6, kCss7, nullptr}},
    {"less", L"Less", "css",
     L"less",
     nullptr,
     "//", "/*", "*/",
     "lexer.css.less.language=1",
     {kCss0, kCss1, kCss2, kCss3Properties, kCss4, kCss5, kCss6, kCss7, nullptr}},
    {"json", L"JSON", "json",
     L"json;jsonc;json5;jsonl;ndjson;jsonld;geojson;topojson;webmanifest;har;ipynb;sarif;"
     L"code-workspace",
     L".babelrc;.eslintrc;.jshintrc;.jscsrc;.prettierrc;.swcrc;composer.lock;pipfile.lock;"
     L"flake.lock",
     "//", "/*", "*/",
     "lexer.json.allow.comments=1;lexer.json.escape.sequence=1",
     {kJson0, kJson1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"python", L"Python", "python",
     L"py;pyw;pyi;pyx;pxd;pxi;gyp;gypi;bzl;wsgi",
     L"sconstruct;sconscript;build.bazel;workspace.bazel;snakefile",
     "#", nullptr, nullptr,
     "lexer.python.keywords2.no.sub.identifiers=1",
     {kPythonKeywords, kPython1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ruby", L"Ruby", "ruby",
     L"rb;rbw;rake;gemspec;ru;podspec;jbuilder;thor;rbs",
     L"rakefile;gemfile;vagrantfile;guardfile;podfile;brewfile;capfile;fastfile;appfile;"
     L"dangerfile;berksfile;thorfile;.irbrc;.pryrc",
     "#", nullptr, nullptr,
     nullptr,
     {kRuby0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"perl", L"Perl", "perl",
     L"pl;pm;pod;t;psgi;plx;cgi",
     L"cpanfile",
     "#", nullptr, nullptr,
     nullptr,
     {kPerl0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"lua", L"Lua", "lua",
     L"lua;wlua;rockspec;luau",
     L".luacheckrc",
     "--", "--[[", "]]",
     nullptr,
     {kLua0, kLua1, kLua2, kLua3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"bash", L"Shell (Bash)", "bash",
     L"sh;bash;zsh;ksh;csh;tcsh;command;bats;ebuild;eclass",
     L".bashrc;.bash_profile;.bash_login;.bash_logout;.bash_aliases;.profile;.zshrc;.zshenv;"
     L".zprofile;.zlogin;.zlogout;.kshrc;.cshrc;.tcshrc;.xinitrc;.xprofile;pkgbuild;apkbuild;"
     L"configure;gradlew;mvnw",
     "#", nullptr, nullptr,
     nullptr,
     {kBash0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"dockerfile", L"Dockerfile", "bash",
     L"dockerfile",
     L"dockerfile;containerfile",
     "#", nullptr, nullptr,
     nullptr,
     {kDockerfile0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"powershell", L"PowerShell", "powershell",
     L"ps1;psm1;psd1;pssc;psrc",
     nullptr,
     "#", "<#", "#>",
     nullptr,
     {kPowershell0, kPowershell1, kPowershell2, kPowershell3, nullptr, kPowershell5, nullptr, nullptr, nullptr}},
    {"batch", L"Batch", "batch",
     L"bat;cmd;nt",
     nullptr,
     "REM ", nullptr, nullptr,
     nullptr,
     {kBatch0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"vb", L"Visual Basic", "vb",
     L"vb;bas;frm;ctl;dob;dsr;pag",
     nullptr,
     "'", nullptr, nullptr,
     nullptr,
     {kVb0, kVb1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"vbscript", L"VBScript", "vbscript",
     L"vbs;vbe",
     nullptr,
     "'", nullptr, nullptr,
     nullptr,
     {kVbScriptKeywords, kVbscript1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"r", L"R", "r",
     L"r",
     L".rprofile",
     "#", nullptr, nullptr,
     "lexer.r.escape.sequence=1",
     {kR0, kR1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"matlab", L"MATLAB", "matlab",
     nullptr,
     nullptr,
     "%", "%{", "%}",
     nullptr,
     {kMatlab0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"octave", L"Octave", "octave",
     nullptr,
     nullptr,
     "#", "%{", "%}",
     nullptr,
     {kOctave0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"sql", L"SQL", "sql",
     L"sql;ddl;dml;pls;pks;pkb;pck;prc;fnc;trg",
     nullptr,
     "--", "/*", "*/",
     "lexer.sql.backticks.identifier=1",
     {kSql0, nullptr, kSql2, nullptr, kSql4, kSql5, nullptr, nullptr, nullptr}},
    {"mysql", L"MySQL", "mysql",
     nullptr,
     nullptr,
     "-- ", "/*", "*/",
     nullptr,
     {kMysql0, kMysql1, nullptr, kMysql3, kMysql4, nullptr, nullptr, nullptr, nullptr}},
    {"tsql", L"T-SQL", "mssql",
     nullptr,
     nullptr,
     "--", "/*", "*/",
     nullptr,
     {kTsql0, kTsql1, nullptr, kTsql3, kTsql4, kTsql5, kTsql6, nullptr, nullptr}},
    {"tcl", L"Tcl", "tcl",
     L"tcl;tk;tm;itcl;itk",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {kTcl0, kTcl1, kTcl2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"autoit", L"AutoIt", "au3",
     L"au3",
     nullptr,
     ";", "#cs", "#ce",
     nullptr,
     {kAutoit0, kAutoit1, kAutoit2, kAutoit3, kAutoit4, nullptr, nullptr, nullptr, nullptr}},
    {"coffeescript", L"CoffeeScript", "coffeescript",
     L"coffee;cson;litcoffee",
     L"cakefile",
     "#", "###", "###",
     nullptr,
     {kCoffeescript0, nullptr, nullptr, kJavaScriptBuiltins, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"gdscript", L"GDScript", "gdscript",
     L"gd",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {kGdscript0, kGdscript1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"raku", L"Raku", "raku",
     L"raku;rakumod;rakutest;rakudoc;p6;pm6;pl6;nqp",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {kRaku0, kRaku1, kRaku2, kRaku3, kRaku4, kRaku5, kRaku6, nullptr, nullptr}},
    {"rust", L"Rust", "rust",
     L"rs",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kRust0, kRust1, kRust2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"d", L"D", "d",
     L"d;di",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kD0, kD1, nullptr, kD3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"zig", L"Zig", "zig",
     L"zig;zon",
     nullptr,
     "//", nullptr, nullptr,
     nullptr,
     {kZig0, kZig1, kZig2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"nim", L"Nim", "nim",
     L"nim;nims;nimble",
     nullptr,
     "#", "#[", "]#",
     nullptr,
     {kNim0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"julia", L"Julia", "julia",
     L"jl",
     nullptr,
     "#", "#=", "=#",
     nullptr,
     {kJulia0, kJulia1, kJulia2, kJulia3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"dart", L"Dart", "dart",
     L"dart",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kDart0, kDart1, nullptr, kDart3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"haskell", L"Haskell", "haskell",
     L"hs;hsc;hs-boot",
     nullptr,
     "--", "{-", "-}",
     nullptr,
     {kHaskell0, kHaskell1, kHaskell2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"lhaskell", L"Literate Haskell", "literatehaskell",
     L"lhs",
     nullptr,
     nullptr, "{-", "-}",
     nullptr,
     {kHaskell0, kHaskell1, kHaskell2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ocaml", L"OCaml", "caml",
     L"ml;mli;mll;mly",
     nullptr,
     nullptr, "(*", "*)",
     nullptr,
     {kOcaml0, kOcaml1, kOcaml2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"sml", L"Standard ML", "SML",
     L"sml;sig",
     nullptr,
     nullptr, "(*", "*)",
     nullptr,
     {kSml0, kSml1, kSml2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"fsharp", L"F#", "fsharp",
     L"fs;fsi;fsx;fsscript",
     nullptr,
     "//", "(*", "*)",
     nullptr,
     {kFsharp0, kFsharp1, kFsharp2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"erlang", L"Erlang", "erlang",
     L"erl;hrl;escript",
     L"rebar.config;emakefile",
     "%", nullptr, nullptr,
     nullptr,
     {kErlang0, kErlang1, kErlang2, kErlang3, kErlang4, kErlang5, nullptr, nullptr, nullptr}},
    {"lisp", L"Lisp", "lisp",
     L"lisp;lsp;cl;el;elisp;asd",
     L".emacs;_emacs",
     ";", "#|", "|#",
     nullptr,
     {kLisp0, kLisp1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"scheme", L"Scheme", "lisp",
     L"scm;ss;rkt;rktl;sld;sls;sch",
     nullptr,
     ";", "#|", "|#",
     nullptr,
     {kScheme0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"clojure", L"Clojure", "lisp",
     L"clj;cljs;cljc;edn",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {kClojure0, kClojure1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"fortran", L"Fortran", "fortran",
     L"f90;f95;f03;f08;f18;f2k",
     nullptr,
     "!", nullptr, nullptr,
     nullptr,
     {kFortran0, kFortran1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"fortran77", L"Fortran (fixed form)", "f77",
     L"f;for;f77;ftn",
     nullptr,
     "!", nullptr, nullptr,
     nullptr,
     {kFortran0, kFortran1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ada", L"Ada", "ada",
     L"adb;ads;ada;gpr",
     nullptr,
     "--", nullptr, nullptr,
     nullptr,
     {kAda0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"cobol", L"COBOL", "COBOL",
     L"cbl;cob;cpy;cobol",
     nullptr,
     "*>", nullptr, nullptr,
     nullptr,
     {kCobol0, kCobol1, kCobol2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"pascal", L"Pascal", "pascal",
     L"pas;pp;dpr;dpk;lpr",
     nullptr,
     "//", "{", "}",
     nullptr,
     {kPascal0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"smalltalk", L"Smalltalk", "smalltalk",
     L"st",
     nullptr,
     nullptr, "\"", "\"",
     nullptr,
     {kSmalltalk0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"eiffel", L"Eiffel", "eiffel",
     L"e",
     nullptr,
     "--", nullptr, nullptr,
     nullptr,
     {kEiffel0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"modula2", L"Modula-2", "modula",
     L"mod;mi;m2",
     nullptr,
     nullptr, "(*", "*)",
     nullptr,
     {kModula20, kModula21, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"forth", L"Forth", "forth",
     L"forth;4th;fth",
     nullptr,
     "\\ ", "( ", " )",
     nullptr,
     {kForth0, kForth1, kForth2, kForth3, nullptr, kForth5, nullptr, nullptr, nullptr}},
    {"verilog", L"Verilog", "verilog",
     L"v;vh;sv;svh;svi",
     nullptr,
     "//", "/*", "*/",
     "lexer.verilog.track.preprocessor=0",
     {kVerilog0, kVerilog1, kVerilog2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"vhdl", L"VHDL", "vhdl",
     L"vhd;vhdl",
     nullptr,
     "--", "/*", "*/",
     nullptr,
     {kVhdl0, kVhdl1, kVhdl2, kVhdl3, kVhdl4, kVhdl5, nullptr, nullptr, nullptr}},
    {"asm", L"Assembly (x86)", "asm",
     L"asm;nasm",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {kX86Instructions, kX86FpuInstructions, kX86Registers, kAsm3, kAsm4, kX86ExtendedInstructions, kAsm6, kAsm7, nullptr}},
    {"gas", L"Assembly (GNU as)", "as",
     L"s;sx",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {kGasInstructions, kX86FpuInstructions, kGasRegisters, kGas3, nullptr, kX86ExtendedInstructions, kGas6, kGas7, nullptr}},
    {"a68k", L"Assembly (68k)", "a68k",
     L"x68;s68;a68k",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {kA68k0, kA68k1, kA68k2, nullptr, kA68k4, nullptr, nullptr, nullptr, nullptr}},
    {"mmixal", L"MMIXAL", "mmixal",
     L"mms",
     nullptr,
     "%", nullptr, nullptr,
     nullptr,
     {kMmixal0, kMmixal1, kMmixal2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"cil", L"CIL (MSIL)", "cil",
     L"il",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kCil0, kCil1, kCilOpcodes, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"yaml", L"YAML", "yaml",
     L"yml;yaml",
     L".clang-format;_clang-format;.clang-tidy;.yamllint",
     "#", nullptr, nullptr,
     nullptr,
     {kYaml0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"toml", L"TOML", "toml",
     L"toml",
     L"cargo.lock;poetry.lock;pipfile;uv.lock;pdm.lock",
     "#", nullptr, nullptr,
     nullptr,
     {kToml0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ini", L"INI", "props",
     L"ini;inf;cfg;cnf;desktop;url;service;socket;timer;mount;automount;theme;wrap;editorconfig",
     L".editorconfig;.gitconfig;.gitmodules;.hgrc;.npmrc;.pypirc;.coveragerc;.pylintrc;.flake8;"
     L"pylintrc;.wslconfig",
     ";", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"properties", L"Properties", "props",
     L"properties;env",
     L".env",
     "#", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"registry", L"Registry", "registry",
     L"reg",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"apache", L"Apache Config", "conf",
     L"conf;htaccess",
     L".htaccess",
     "#", nullptr, nullptr,
     nullptr,
     {kApache0, kApache1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"makefile", L"Makefile", "makefile",
     L"mk;mak;make;am",
     L"makefile;gnumakefile;bsdmakefile;kbuild",
     "#", nullptr, nullptr,
     nullptr,
     {kMakefile0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"cmake", L"CMake", "cmake",
     L"cmake",
     L"cmakelists.txt",
     "#", "#[[", "]]",
     nullptr,
     {kCmake0, kCmake1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"inno", L"Inno Setup", "inno",
     L"iss;isl",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {kInno0, kInno1, kInno2, kInno3, kInno4, nullptr, nullptr, nullptr, nullptr}},
    {"nsis", L"NSIS", "nsis",
     L"nsi;nsh",
     nullptr,
     ";", "/*", "*/",
     "nsis.ignorecase=1;nsis.uservars=1",
     {kNsis0, kNsis1, kNsis2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"diff", L"Diff", "diff",
     L"diff;patch;rej",
     nullptr,
     nullptr, nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"markdown", L"Markdown", "markdown",
     L"md;markdown;mdown;mkd;mkdn;mdwn;mdx;rmd;livemd",
     nullptr,
     nullptr, "<!--", "-->",
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"asciidoc", L"AsciiDoc", "asciidoc",
     L"adoc;asciidoc",
     nullptr,
     "//", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"txt2tags", L"txt2tags", "txt2tags",
     L"t2t",
     nullptr,
     "%", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"troff", L"Troff (man)", "troff",
     L"1;2;3;4;5;6;7;8;9;man;mdoc;ms;roff;tr",
     nullptr,
     ".\\\"", nullptr, nullptr,
     nullptr,
     {kTroff0, kTroff1, kTroff2, kTroff3, kTroff4, nullptr, nullptr, nullptr, nullptr}},
    {"latex", L"LaTeX", "latex",
     L"tex;latex;ltx;sty;cls;dtx;ins;clo;bbx;cbx",
     nullptr,
     "%", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"tex", L"TeX / ConTeXt", "tex",
     L"mkii;mkiv;mkvi;mkxl;mklx",
     nullptr,
     "%", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"bibtex", L"BibTeX", "bib",
     L"bib",
     nullptr,
     "%", nullptr, nullptr,
     nullptr,
     {kBibtex0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"gettext", L"Gettext (PO)", "po",
     L"po;pot",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"postscript", L"PostScript", "ps",
     L"ps;eps",
     nullptr,
     "%", nullptr, nullptr,
     nullptr,
     {kPostscript0, kPostscript1, kPostscript2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"povray", L"POV-Ray", "pov",
     L"pov",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kPovray0, kPovray1, kPovray2, kPovray3, kPovray4, nullptr, nullptr, nullptr, nullptr}},
    {"crontab", L"Crontab", "nncrontab",
     nullptr,
     L"crontab",
     "#", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ihex", L"Intel HEX", "ihex",
     L"hex;ihx",
     nullptr,
     nullptr, nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"srec", L"Motorola S-Record", "srec",
     L"s19;s28;s37;srec;mot",
     nullptr,
     nullptr, nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"tehex", L"Tektronix HEX", "tehex",
     L"tek",
     nullptr,
     nullptr, nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ansi", L"ANSI Escape Text", "escseq",
     L"ans;ansi",
     nullptr,
     nullptr, nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"purebasic", L"PureBasic", "purebasic",
     L"pb;pbi;pbf",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {kPurebasic0, kPurebasic1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"freebasic", L"FreeBASIC", "freebasic",
     L"bi",
     nullptr,
     "'", "/'", "'/",
     nullptr,
     {kFreebasic0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"blitzbasic", L"BlitzBasic", "blitzbasic",
     L"bb",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {kBlitzbasic0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"powerbasic", L"PowerBASIC", "powerbasic",
     nullptr,
     nullptr,
     "'", nullptr, nullptr,
     nullptr,
     {kPowerbasic0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"sas", L"SAS", "sas",
     L"sas",
     nullptr,
     nullptr, "/*", "*/",
     nullptr,
     {kSas0, kSas1, kSas2, kSas3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"stata", L"Stata", "stata",
     L"do;ado",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kStata0, kStata1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"asymptote", L"Asymptote", "asy",
     L"asy",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kAsymptote0, kAsymptote1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"csound", L"Csound", "csound",
     L"orc;sco;csd",
     nullptr,
     ";", "/*", "*/",
     nullptr,
     {kCsound0, kCsound1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"kixtart", L"KiXtart", "kix",
     L"kix",
     nullptr,
     ";", "/*", "*/",
     nullptr,
     {kKixtart0, kKixtart1, kKixtart2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"lout", L"Lout", "lout",
     L"lt",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {kLout0, kLout1, kLout2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"metapost", L"MetaPost", "metapost",
     L"mp",
     nullptr,
     "%", nullptr, nullptr,
     nullptr,
     {kMetapost0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"maxima", L"Maxima", "maxima",
     L"mac;max;wxm",
     nullptr,
     nullptr, "/*", "*/",
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"spice", L"Spice", "spice",
     L"cir;ckt;spice",
     nullptr,
     "*", nullptr, nullptr,
     nullptr,
     {kSpice0, kSpice1, kSpice2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"abaqus", L"Abaqus", "abaqus",
     L"inp",
     nullptr,
     "**", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, kAbaqus2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"apdl", L"APDL", "apdl",
     L"apdl",
     nullptr,
     "!", nullptr, nullptr,
     nullptr,
     {nullptr, kApdl1, kApdl2, kApdl3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"baan", L"Baan", "baan",
     L"bc;cln",
     nullptr,
     "|", nullptr, nullptr,
     nullptr,
     {kBaan0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"clarion", L"Clarion", "clarion",
     L"clw",
     nullptr,
     "!", nullptr, nullptr,
     nullptr,
     {kClarion0, nullptr, nullptr, nullptr, kClarion4, nullptr, nullptr, nullptr, nullptr}},
    {"gui4cli", L"Gui4Cli", "gui4cli",
     L"gc",
     nullptr,
     "//", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"kvirc", L"KVIrc", "kvirc",
     L"kvs",
     nullptr,
     "#", "/*", "*/",
     nullptr,
     {kKvirc0, kKvirc1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"plm", L"PL/M", "PL/M",
     L"plm",
     nullptr,
     nullptr, "/*", "*/",
     nullptr,
     {kPlm0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"powerpro", L"PowerPro", "powerpro",
     L"powerpro",
     nullptr,
     ";;", nullptr, nullptr,
     nullptr,
     {kPowerpro0, kPowerpro1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"abl", L"Progress ABL", "abl",
     L"p;w",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kAbl0, kAbl1, kAbl2, kAbl3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"scriptol", L"Scriptol", "scriptol",
     nullptr,
     nullptr,
     "`", "/*", "*/",
     nullptr,
     {kScriptol0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"specman", L"Specman E", "specman",
     nullptr,
     nullptr,
     "//", nullptr, nullptr,
     nullptr,
     {kSpecman0, kSpecman1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"structuredtext", L"Structured Text", "fcST",
     nullptr,
     nullptr,
     "//", "(*", "*)",
     nullptr,
     {kStructuredtext0, kStructuredtext1, kStructuredtext2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"tacl", L"TACL", "TACL",
     L"tacl",
     nullptr,
     "==", "{", "}",
     nullptr,
     {kTacl0, nullptr, kTacl2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"tads3", L"TADS 3", "tads3",
     L"t3m;t3",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kTads30, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"tal", L"TAL", "TAL",
     L"tal",
     nullptr,
     "--", nullptr, nullptr,
     nullptr,
     {kTal0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"tcmd", L"TCC/TCMD", "tcmd",
     L"btm",
     nullptr,
     "rem ", nullptr, nullptr,
     nullptr,
     {kTcmd0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"x12", L"X12", "x12",
     L"x12",
     nullptr,
     nullptr, nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"edifact", L"EDIFACT", "edifact",
     L"edi;edifact",
     nullptr,
     nullptr, nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"dataflex", L"DataFlex", "dataflex",
     L"pkg;vw;rv;sl;dg",
     nullptr,
     "//", nullptr, nullptr,
     nullptr,
     {kDataflex0, kDataflex1, kDataflex2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"hollywood", L"Hollywood", "hollywood",
     L"hws",
     nullptr,
     ";", "/*", "*/",
     nullptr,
     {kHollywood0, kHollywood1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"ecl", L"ECL", "ecl",
     L"ecl",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kEcl0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"sinex", L"SINEX", "sinex",
     L"snx",
     nullptr,
     "*", nullptr, nullptr,
     nullptr,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"dmap", L"DMAP", "DMAP",
     L"dmap",
     nullptr,
     "$", nullptr, nullptr,
     nullptr,
     {kDmap0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"dmis", L"DMIS", "DMIS",
     L"dmis;dmi",
     nullptr,
     "$$", nullptr, nullptr,
     nullptr,
     {kDmis0, nullptr, nullptr, nullptr, kDmis4, kDmis5, nullptr, nullptr, nullptr}},
    {"escript", L"E-Script", "escript",
     L"em",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kEscript0, kEscript1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"flagship", L"FlagShip (xBase)", "flagship",
     L"prg",
     nullptr,
     "//", "/*", "*/",
     nullptr,
     {kFlagship0, kFlagship1, kFlagship2, kFlagship3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"gap", L"GAP", "gap",
     L"g;gi;gap",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {kGap0, kGap1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"magik", L"Magik", "magiksf",
     L"magik",
     nullptr,
     "#", nullptr, nullptr,
     nullptr,
     {kMagik0, kMagik1, kMagik2, kMagik3, nullptr, kMagik5, nullptr, nullptr, nullptr}},
    {"bullant", L"Bullant", "bullant",
     nullptr,
     nullptr,
     "#", "@off", "@on",
     nullptr,
     {kBullant0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"asn1", L"ASN.1", "asn1",
     L"asn;asn1;mib",
     nullptr,
     "--", nullptr, nullptr,
     nullptr,
     {kAsn10, kAsn11, nullptr, kAsn13, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"avenue", L"Avenue", "ave",
     L"ave",
     nullptr,
     "'", nullptr, nullptr,
     nullptr,
     {kAvenue0, kAvenue1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"avisynth", L"AviSynth", "avs",
     L"avs;avsi",
     nullptr,
     "#", "/*", "*/",
     nullptr,
     {kAvisynth0, kAvisynth1, nullptr, kAvisynth3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"nix", L"Nix", "nix",
     L"nix",
     nullptr,
     "#", "/*", "*/",
     nullptr,
     {kNix0, kJson0, kNix2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"visualprolog", L"Visual Prolog", "visualprolog",
     L"pro;pack;ph",
     nullptr,
     "%", "/*", "*/",
     nullptr,
     {kVisualprolog0, kVisualprolog1, kVisualprolog2, kVisualprolog3, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"opal", L"Opal", "opal",
     L"impl;sign",
     nullptr,
     "--", "/*", "*/",
     nullptr,
     {kOpal0, kOpal1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"rebol", L"Rebol", "rebol",
     L"reb;rebol;r3",
     nullptr,
     ";", nullptr, nullptr,
     nullptr,
     {kRebol0, kRebol1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
};

}  // namespace

// Gives out the table itself and not a copy: the array becomes a pointer to its first row. Its
// storage lasts as long as the program, so callers may keep row pointers and must not free them.
// The pointer carries no length, and there is no end row to stop at, so a loop has to be bounded
// by BuiltinLanguageCount.
const BuiltinLanguage* BuiltinLanguages() { return kLanguages; }

// Divides the size of the whole table by that of one row, so the count follows when a row is added
// or removed. This works here because kLanguages is seen as an array; the same division on the
// pointer from BuiltinLanguages would use the size of a pointer. Valid indexes run from 0 to the
// count less one.
size_t BuiltinLanguageCount() { return sizeof(kLanguages) / sizeof(kLanguages[0]); }
