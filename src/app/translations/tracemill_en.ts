<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>tracemill::FontColorDialog</name>
    <message>
        <source>黒</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>Maroon</translation>
    </message>
    <message>
        <source>緑</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>オリーブ</source>
        <translation>Olive</translation>
    </message>
    <message>
        <source>紺</source>
        <translation>Navy</translation>
    </message>
    <message>
        <source>紫</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>青緑</source>
        <translation>Teal</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>銀色</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>赤</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>ライム</source>
        <translation>Lime</translation>
    </message>
    <message>
        <source>黄</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>青</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>赤紫</source>
        <translation>Fuchsia</translation>
    </message>
    <message>
        <source>水色</source>
        <translation>Aqua</translation>
    </message>
    <message>
        <source>白</source>
        <translation>White</translation>
    </message>
    <message>
        <source>カスタム</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>フォント</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>色(&amp;C):</source>
        <translation>&amp;Colour:</translation>
    </message>
    <message>
        <source>一筆書き(&amp;H):</source>
        <translation>Single-stroke fo&amp;nt:</translation>
    </message>
    <message>
        <source>使わない</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>tracemill::JobMenu</name>
    <message>
        <source>ｼﾞｮﾌﾞ (*.job)</source>
        <translation>Jobs (*.job)</translation>
    </message>
    <message>
        <source>ｼﾞｮﾌﾞを開く...(&amp;O)</source>
        <translation>&amp;Open Job...</translation>
    </message>
    <message>
        <source>ｼﾞｮﾌﾞを保存...(&amp;J)</source>
        <translation>Save &amp;Job...</translation>
    </message>
    <message>
        <source>最近のｼﾞｮﾌﾞ(&amp;R)</source>
        <translation>&amp;Recent Jobs</translation>
    </message>
    <message>
        <source>ﾌｫﾝﾄ</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>
代わりのﾌｫﾝﾄで開きますか ?</source>
        <translation>
Open it with a substitute font?</translation>
    </message>
</context>
<context>
    <name>tracemill::LinesEditor</name>
    <message>
        <source>文字列 (複数行)</source>
        <translation>Lettering in lines</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tracemill::PageStatus</name>
    <message>
        <source>ﾜｰｸ領域: W%1 H%2</source>
        <translation>Work area: W%1 H%2</translation>
    </message>
    <message>
        <source>抽出線数: %1</source>
        <translation>Traced lines: %1</translation>
    </message>
    <message>
        <source>座標ﾌｧｲﾙ行数: %1</source>
        <translation>Coordinate lines: %1</translation>
    </message>
    <message>
        <source> 最大誤差: %1</source>
        <translation>, largest error: %1</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑ行数: %1 最大座標: X%2 Y%3 Z%4</source>
        <translation>Program lines: %1, largest coordinates: X%2 Y%3 Z%4</translation>
    </message>
</context>
<context>
    <name>tracemill::Prompts</name>
    <message>
        <source>ｴﾗｰ</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>tracemill::StageJobs</name>
    <message>
        <source>ﾃﾞｰﾀ作成中...</source>
        <translation>Making data...</translation>
    </message>
</context>
<context>
    <name>tracemill::TAboutBox</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>不具合の報告: README.md の｢不具合の報告｣</source>
        <translation>Faults: README.md, &quot;reporting a fault&quot;</translation>
    </message>
    <message>
        <source>説明書: ﾌﾟﾛｸﾞﾗﾑのｿｰｽに同梱の README.md</source>
        <translation>Manual: README.md in the source</translation>
    </message>
    <message>
        <source>ﾗｲｾﾝｽ: 未定 (LICENSE ﾌｧｲﾙはまだありません)</source>
        <translation>Licence: none yet (no LICENSE file)</translation>
    </message>
</context>
<context>
    <name>tracemill::TConfigForm</name>
    <message>
        <source>ｵﾌﾟｼｮﾝ</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>ﾜｰｸ領域</source>
        <translation>Work area</translation>
    </message>
    <message>
        <source>ﾌｫﾝﾄ画像</source>
        <translation>Font image</translation>
    </message>
    <message>
        <source>文字色はﾌｫﾝﾄﾀﾞｲｱﾛｸﾞ側より指定してください</source>
        <translation>The lettering&apos;s colour is chosen in the font dialog</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Backdrop</translation>
    </message>
    <message>
        <source>作業領域の長さ</source>
        <translation>Length of the work area</translation>
    </message>
    <message>
        <source>作業領域の幅</source>
        <translation>Width of the work area</translation>
    </message>
    <message>
        <source>ｱｳﾄﾗｲﾝ画像</source>
        <translation>Outline image</translation>
    </message>
    <message>
        <source>線色</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>線幅</source>
        <translation>Line width</translation>
    </message>
    <message>
        <source>曲線補間</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>なし (2点線)</source>
        <translation>2 points</translation>
    </message>
    <message>
        <source>曲線を始点と終点の直線で表現</source>
        <translation>A curve as one straight line from its start to its end</translation>
    </message>
    <message>
        <source>あり (3点線)</source>
        <translation>3 points</translation>
    </message>
    <message>
        <source>曲線を始点と中間点と終点の直線で表現</source>
        <translation>A curve as straight lines through its start, middle and end</translation>
    </message>
    <message>
        <source>あり (多点線)</source>
        <translation>Divisions</translation>
    </message>
    <message>
        <source>曲線を指定された分割数の直線で表現</source>
        <translation>A curve as the given number of straight lines</translation>
    </message>
    <message>
        <source>許容誤差</source>
        <translation>Tolerance</translation>
    </message>
    <message>
        <source>曲線からのずれが許容誤差以内となる最少の分割数で表現</source>
        <translation>A curve as the fewest straight lines that stay within the tolerance of it</translation>
    </message>
    <message>
        <source>曲線と直線のずれの上限 (座標の単位)</source>
        <translation>How far the lines may stray from the curve (in coordinate units)</translation>
    </message>
    <message>
        <source>多点線(ｽﾌﾟﾗｲﾝ)の分割数</source>
        <translation>Divisions of a curve</translation>
    </message>
    <message>
        <source>数が大きいほど滑らかな曲線となります</source>
        <translation>The more divisions, the smoother the curve</translation>
    </message>
    <message>
        <source>縦書き</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>文字を上から下へ縦に並べる</source>
        <translation>Set the characters in a column, top to bottom</translation>
    </message>
    <message>
        <source>出力座標</source>
        <translation>Coordinates</translation>
    </message>
    <message>
        <source>出力範囲</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>全て</source>
        <translation>All</translation>
    </message>
    <message>
        <source>XY座標を全て出力</source>
        <translation>Write every X and Y</translation>
    </message>
    <message>
        <source>差分のみ</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>XY座標を差分のみ出力</source>
        <translation>Write only the X and Y that change</translation>
    </message>
    <message>
        <source>ﾜｰｸ領域のｾﾝﾀｰで加工する</source>
        <translation>Centre in the work area</translation>
    </message>
    <message>
        <source>座標がﾜｰｸ領域のｾﾝﾀｰとなるように出力</source>
        <translation>Shift the coordinates so that the lettering sits in the middle of the work area</translation>
    </message>
    <message>
        <source>ﾜｰｸ原点へのNC原点からの調整距離</source>
        <translation>NC origin to the work origin</translation>
    </message>
    <message>
        <source>実作業時の調整距離</source>
        <translation>The offset set on the machine</translation>
    </message>
    <message>
        <source>NCﾌﾟﾛｸﾞﾗﾑ</source>
        <translation>NC program</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑ番号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>O(ｵｰ)+4桁の数字</source>
        <translation>The letter O and 4 digits</translation>
    </message>
    <message>
        <source>Z軸移動距離</source>
        <translation>Z move</translation>
    </message>
    <message>
        <source>初期Z軸下降距離</source>
        <translation>How far Z goes down first</translation>
    </message>
    <message>
        <source>加工送り速度</source>
        <translation>Feed</translation>
    </message>
    <message>
        <source>送りｵｰﾊﾞｰﾗｲﾄﾞ値</source>
        <translation>Feed override value</translation>
    </message>
    <message>
        <source>主軸回転数</source>
        <translation>Spindle</translation>
    </message>
    <message>
        <source>主軸ｵｰﾊﾞｰﾗｲﾄﾞ値</source>
        <translation>Spindle override value</translation>
    </message>
    <message>
        <source>早送り速度</source>
        <translation>Rapid rate</translation>
    </message>
    <message>
        <source>推定加工時間の計算に使う早送りの速さ (毎分)</source>
        <translation>Rapid speed for the estimated machining time (per minute)</translation>
    </message>
    <message>
        <source>ﾃﾞﾌｫﾙﾄ(&amp;D)</source>
        <translation>&amp;Default</translation>
    </message>
    <message>
        <source>OK(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>円弧 (許容誤差)</source>
        <translation>Arcs (tolerance)</translation>
    </message>
    <message>
        <source>曲線を許容誤差以内の円弧 (G02/G03) で表現</source>
        <translation>A curve as circular arcs (G02/G03) within the tolerance of it</translation>
    </message>
</context>
<context>
    <name>tracemill::TMainForm</name>
    <message>
        <source>手順: ﾌｫﾝﾄ選択 -&gt; 加工文字列指定 -&gt; ﾃﾞｰﾀ作成</source>
        <translation>Steps: choose a font -&gt; type the lettering -&gt; make data</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ﾌｫﾝﾄ選択...(&amp;F)</source>
        <translation>Choose &amp;Font...</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ作成(&amp;M)</source>
        <translation>&amp;Make Data</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ保存(&amp;S)</source>
        <translation>&amp;Save Data</translation>
    </message>
    <message>
        <source>ﾌｫﾝﾄ画像(&amp;F)</source>
        <translation>&amp;Font Image</translation>
    </message>
    <message>
        <source>ｱｳﾄﾗｲﾝ画像(&amp;O)</source>
        <translation>&amp;Outline Image</translation>
    </message>
    <message>
        <source>Jw座標ﾃｷｽﾄ(&amp;T)</source>
        <translation>Coordinate &amp;Text</translation>
    </message>
    <message>
        <source>NC加工ﾌﾟﾛｸﾞﾗﾑ(&amp;N)</source>
        <translation>&amp;NC Program</translation>
    </message>
    <message>
        <source>DXF(&amp;D)</source>
        <translation>&amp;DXF</translation>
    </message>
    <message>
        <source>SVG(&amp;V)</source>
        <translation>S&amp;VG</translation>
    </message>
    <message>
        <source>終了(&amp;E)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>設定(&amp;C)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>ｵﾌﾟｼｮﾝ...(&amp;O)</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ...(&amp;V)</source>
        <translation>&amp;Version...</translation>
    </message>
    <message>
        <source>文字列を複数行で編集 (Enter)</source>
        <translation>Edit the lettering in lines (Enter)</translation>
    </message>
    <message>
        <source>ﾌｫﾝﾄ選択</source>
        <translation>Choose font</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ作成</source>
        <translation>Make data</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>ﾋﾞｯﾄﾏｯﾌﾟ画像(*.bmp)</source>
        <translation>Bitmap images (*.bmp)</translation>
    </message>
    <message>
        <source>Jw座標ﾃｷｽﾄ(*.txt)</source>
        <translation>Coordinate text (*.txt)</translation>
    </message>
    <message>
        <source>NCﾃﾞｰﾀ(*.nc)</source>
        <translation>NC data (*.nc)</translation>
    </message>
    <message>
        <source>DXFﾌｧｲﾙ(*.dxf)</source>
        <translation>DXF files (*.dxf)</translation>
    </message>
    <message>
        <source>SVG画像(*.svg)</source>
        <translation>SVG images (*.svg)</translation>
    </message>
</context>
<context>
    <name>tracemill::ToolPathView</name>
    <message>
        <source>ﾎｲｰﾙ: 拡大縮小  ﾄﾞﾗｯｸﾞ: 移動  ﾀﾞﾌﾞﾙｸﾘｯｸ / Home: 全体表示</source>
        <translation>Wheel: zoom  Drag: move  Double click / Home: show all</translation>
    </message>
    <message>
        <source>工具の幅を表示</source>
        <translation>Show the tool&apos;s width</translation>
    </message>
</context>
</TS>
