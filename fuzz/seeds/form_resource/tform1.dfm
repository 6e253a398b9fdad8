object Form1: TForm1
  Left = 192
  Top = 107
  BorderStyle = bsNone
  Caption = 'quenbrel'
  ClientHeight = 33
  ClientWidth = 114
  Color = clBtnFace
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnShow = FormShow
  object img1: TImage
    Left = 0
    Top = 0
    Width = 114
    Height = 33
    Align = alClient
    AutoSize = True
    OnMouseDown = img1MouseDown
  end
  object img2: TImage
    Left = 500
    Top = 500
    Width = 17
    Height = 17
    OnMouseDown = img2MouseDown
    OnMouseMove = img2MouseMove
    OnMouseUp = img2MouseUp
  end
  object tmr1: TTimer
    Enabled = False
    Interval = 50
    OnTimer = tmr1Timer
  end
  object am1: TAudio
    Player.Channels = Stereo
    Recorder.Channels = Stereo
    Recorder.TrigLevel = 0
    Recorder.Triggered = False
    Version = '4.1 (32bit)'
  end
end
