at 254 cursor 0 8
Plain ASCII line
Latin: café naïve façade
CJK: 中文字符 日本語 한국어
Emoji: 😀 🚀 🤖 end
Combining: é ä õ ñ
Mixed: 全角ＡＢＣ and half
Box: ┌─┬─┐ │ │ └─┴─┘
Zero width: a​b (ZWSP between)
















